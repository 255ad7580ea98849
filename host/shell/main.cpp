#include "shell/application.hpp"

int main(int argc, char** argv) { return merx::shell::run(argc, argv); }
