// corvane-extract: the extraction job without a window.
#include <cstdio>

int main() {
  std::fputs("usage: corvane-extract [-q] -o OUTPUT INPUT...\n", stderr);
  return 2;
}
