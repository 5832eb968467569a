/* Links libocdata.a the way a C engine does, for the notices check: its
 * link map shows what the library brings into a game. Not shipped. */
#include "ocdata.h"

int main(void) {
  ocd_file* f = ocd_open("script\\product.ini");
  ocd_close(f);
  return 0;
}
