// Links libocgame.a the way a C++ engine does, for the notices check: its
// link map shows what the library brings into a game. Not shipped.
#include "file/oc_file.h"

int main() {
  OCFile file;
  return file.open("script\\product.ini", 0) ? 0 : 1;
}
