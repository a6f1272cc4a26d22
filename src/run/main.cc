/*
 * Runs prepare_process before run_kivo, whose result becomes the exit status.
 */
#include "run/driver.h"
#include "edge/overwrite.h"

int main(int argc, char** argv) {
  kivo::prepare_process();
  return kivo::run_kivo(argc, argv);
}
