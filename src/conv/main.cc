/*
 * Prepares the process first, then exits with the driver's status.
 */
#include "conv/conv_driver.h"
#include "edge/overwrite.h"

int main(int argc, char** argv) {
  kivo::prepare_process();
  return kivo::run_kivoconv(argc, argv);
}
