#include "run/driver.h"

int main(int argc, char** argv) { return kivo::run_kivo(argc, argv); }
