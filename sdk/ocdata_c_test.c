/* A game engine's use of ocdata.h, compiled as C: it writes a small game
 * folder (an archive and a loose file) into its working folder, then
 * reads it back through the library. Exit status 0 when every check holds;
 * each failure is printed. */
#include <stdio.h>
#include <string.h>

#include "ocdata.h"

static int failures = 0;

#define CHECK(condition)                                                     \
  do {                                                                       \
    if (!(condition)) {                                                      \
      printf("%s:%d: failed: %s (%s)\n", __FILE__, __LINE__, #condition,     \
             ocd_last_error());                                              \
      ++failures;                                                            \
    }                                                                        \
  } while (0)

static void putU32(FILE* out, unsigned long value) {
  unsigned char bytes[4];
  bytes[0] = (unsigned char)(value & 0xFF);
  bytes[1] = (unsigned char)((value >> 8) & 0xFF);
  bytes[2] = (unsigned char)((value >> 16) & 0xFF);
  bytes[3] = (unsigned char)((value >> 24) & 0xFF);
  fwrite(bytes, 1, 4, out);
}

/* A version-0 archive (plain index, offsets from the start of the file)
 * of the entries `names` with the contents `data`. */
static int writeArchive(const char* path, const char* const* names, const char* const* data, int count) {
  unsigned long offset = 8;
  int i;
  FILE* out = fopen(path, "wb");
  if (out == NULL) return 0;
  for (i = 0; i < count; ++i) offset += 16 + (unsigned long)strlen(names[i]);
  putU32(out, 0);
  putU32(out, (unsigned long)count);
  for (i = 0; i < count; ++i) {
    putU32(out, (unsigned long)strlen(names[i]));
    fwrite(names[i], 1, strlen(names[i]), out);
    putU32(out, offset);
    putU32(out, 0);
    putU32(out, (unsigned long)strlen(data[i]));
    offset += (unsigned long)strlen(data[i]);
  }
  for (i = 0; i < count; ++i) fwrite(data[i], 1, strlen(data[i]), out);
  return fclose(out) == 0;
}

static int readsAs(const char* name, const char* expected, int origin) {
  char buffer[256];
  size_t got;
  const char* path = NULL;
  ocd_file* f = ocd_open(name);
  if (f == NULL) return 0;
  got = ocd_read(f, buffer, sizeof buffer);
  if (ocd_origin(f, &path, NULL, NULL) != origin || path == NULL || ocd_size(f) != (long long)got) {
    ocd_close(f);
    return 0;
  }
  ocd_close(f);
  return got == strlen(expected) && memcmp(buffer, expected, got) == 0;
}

int main(void) {
  /* 表 (0x95 0x5C) ends in the byte of a backslash. */
  static const char* const names[] = {"script\\product.ini", "\x95\x5C\\\x83\x66\x81\x5B\x83\x5E.txt"};
  static const char* const data[] = {"name=OCSAMPLE\r\n", "japanese"};
  FILE* loose;

  CHECK(writeArchive("c_test.pak", names, data, 2));
  loose = fopen("c_test_loose.txt", "wb");
  CHECK(loose != NULL);
  if (loose != NULL) {
    fputs("loose", loose);
    fclose(loose);
  }

  CHECK(readsAs("c_test_loose.txt", "loose", OCD_FROM_LOOSE_FILE));
  CHECK(readsAs("script\\product.ini", "name=OCSAMPLE\r\n", OCD_FROM_ARCHIVE));
  CHECK(readsAs("SCRIPT\\PROD", "name=OCSAMPLE\r\n", OCD_FROM_ARCHIVE)); /* prefix, upper case */
  CHECK(readsAs(names[1], "japanese", OCD_FROM_ARCHIVE));

  CHECK(ocd_open("nowhere.txt") == NULL);
  CHECK(strlen(ocd_last_error()) > 0);
  CHECK(ocd_open(NULL) == NULL);
  CHECK(ocd_size(NULL) == -1);
  CHECK(ocd_seek(NULL, 0, SEEK_SET) == -1);

  remove("c_test.pak");
  remove("c_test_loose.txt");
  if (failures == 0) printf("all checks passed\n");
  return failures == 0 ? 0 : 1;
}
