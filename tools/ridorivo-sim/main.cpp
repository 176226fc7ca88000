// The service-tool simulator; commands are added by each feature area.
#include <cstdio>

int main(int argc, char** argv) {
  (void)argv;
  std::fprintf(stderr, "ridorivo simulator: %d arguments\n", argc - 1);
  return 1;
}
