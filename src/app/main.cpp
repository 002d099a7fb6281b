#include <string>
#include <vector>

#include "src/app/run.h"

int main(int argc, char** argv) { return tp::run(std::vector<std::string>(argv, argv + argc)); }
