/* A game engine's reads through the shipped SDK, in C99, built with plain
 * compiler command lines against the kit's sdk/ folder (see kit_test.py):
 * run in the game folder that kit_test.py lays out, it reads each name of
 * the table below and compares every byte with the file that holds what
 * the launcher serves for it.
 *
 *   read_game_data EXPECTED_DIR
 *
 * Exit status 0 when every check holds; each failure is printed. */
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include <windows.h>

#include "ocdata.h"

static int failures = 0;

static void fail(const char* request, const char* what) {
  printf("%s: %s (ocd_last_error: \"%s\")\n", request, what, ocd_last_error());
  ++failures;
}

/* The whole of a file, or NULL. */
static unsigned char* readWhole(const char* path, long* size) {
  unsigned char* data;
  FILE* in = fopen(path, "rb");
  if (in == NULL) return NULL;
  fseek(in, 0, SEEK_END);
  *size = ftell(in);
  fseek(in, 0, SEEK_SET);
  data = (unsigned char*)malloc((size_t)*size + 1);
  if (data != NULL && fread(data, 1, (size_t)*size, in) != (size_t)*size) {
    free(data);
    data = NULL;
  }
  fclose(in);
  return data;
}

/* What a name must give, and from where. */
typedef struct {
  const char* what;
  const char* request; /* code page 932, or UTF-8 when utf8 is 1 */
  int utf8;
  const char* expected; /* file below EXPECTED_DIR */
  int origin;
  const char* archive; /* the archive's file name, for OCD_FROM_ARCHIVE */
  const char* entry;   /* the entry's name as stored */
  int compressed;
} Case;

/* "データ\表紙ソース.txt": 表 (0x95 0x5C) and ソ (0x83 0x5C) end in the
 * byte of the separator. */
#define JAPANESE_NAME \
  "\x83\x66\x81\x5B\x83\x5E\x5C\x95\x5C\x8E\x86\x83\x5C\x81\x5B\x83\x58.txt"
#define JAPANESE_NAME_UTF8 \
  "\xE3\x83\x87\xE3\x83\xBC\xE3\x82\xBF\\\xE8\xA1\xA8\xE7\xB4\x99\xE3\x82\xBD\xE3\x83\xBC\xE3\x82\xB9.txt"

static const Case cases[] = {
  {"Japanese entry name", JAPANESE_NAME, 0, "japanese.txt", OCD_FROM_ARCHIVE, "base.pak",
   JAPANESE_NAME, 1},
  {"Japanese entry name as UTF-8", JAPANESE_NAME_UTF8, 1, "japanese.txt", OCD_FROM_ARCHIVE,
   "base.pak", JAPANESE_NAME, 1},
  {"compressed entry patched by the earlier archive", "data\\movie.bin", 0, "movie.bin",
   OCD_FROM_ARCHIVE, "a_patch.pak", "data\\movie.bin", 1},
  {"upper-case request", "DATA\\MOVIE.BIN", 0, "movie.bin", OCD_FROM_ARCHIVE, "a_patch.pak",
   "data\\movie.bin", 1},
  {"loose file over the archives", "script\\settings.ini", 0, "settings.ini",
   OCD_FROM_LOOSE_FILE, NULL, NULL, 0},
  {"prefix of an entry's name", "voice\\op", 0, "opening.bin", OCD_FROM_ARCHIVE, "voice.pak",
   "voice\\opening_theme.bin", 0},
};

static int endsWith(const char* text, const char* tail) {
  size_t n = strlen(text), m = strlen(tail);
  return n >= m && strcmp(text + n - m, tail) == 0;
}

/* The calls that answer without a handle: ocd_exists, ocd_stat and
 * ocd_read_whole give what the handle gave. */
static void checkWithoutHandle(const Case* c, const unsigned char* expected, long size) {
  ocd_stat_info info;
  size_t length = 0;
  unsigned char* whole;
  if ((c->utf8 ? ocd_exists_utf8(c->request) : ocd_exists(c->request)) != 1) fail(c->what, "ocd_exists says no");
  if ((c->utf8 ? ocd_stat_utf8(c->request, &info) : ocd_stat(c->request, &info)) != 0) {
    fail(c->what, "ocd_stat failed");
  } else if (info.size != size || info.origin != c->origin || info.compressed != c->compressed ||
             (c->origin == OCD_FROM_ARCHIVE && (info.entry == NULL || strcmp(info.entry, c->entry) != 0))) {
    fail(c->what, "ocd_stat differs from the handle");
  }
  whole = (unsigned char*)(c->utf8 ? ocd_read_whole_utf8(c->request, &length) : ocd_read_whole(c->request, &length));
  if (whole == NULL || length != (size_t)size || memcmp(whole, expected, length) != 0 || whole[length] != 0) {
    fail(c->what, "ocd_read_whole differs");
  }
  ocd_free(whole);
}

/* ocd_list_folder: every file it lists at the top opens under that name. */
static int OCD_CALL openListed(const char* name, int origin, void* user) {
  ocd_file* f;
  (void)user;
  if (origin != OCD_FROM_LOOSE_FILE && origin != OCD_FROM_ARCHIVE) return 0;
  f = ocd_open(name);
  if (f == NULL) fail(name, "listed by ocd_list_folder, but does not open");
  ocd_close(f);
  return 0;
}

/* Many handles at once: no C runtime stream stands behind them (the
 * runtime has 512). */
static void checkManyHandles(void) {
  static ocd_file* handles[2000];
  size_t i;
  for (i = 0; i < sizeof handles / sizeof handles[0]; ++i) {
    handles[i] = ocd_open("data\\movie.bin");
    if (handles[i] == NULL) {
      fail("data\\movie.bin", "a handle of many could not be opened");
      break;
    }
  }
  while (i > 0) ocd_close(handles[--i]);
}

static void checkCase(const Case* c, const char* expectedDir) {
  char path[MAX_PATH];
  long size = 0, at = 0;
  unsigned char* expected;
  static unsigned char chunk[65521]; /* a prime: reads cross every boundary */
  const char* archive = NULL;
  const char* entry = NULL;
  int compressed = -1;
  size_t got;
  ocd_file* f;

  snprintf(path, sizeof path, "%s\\%s", expectedDir, c->expected);
  expected = readWhole(path, &size);
  if (expected == NULL) {
    fail(c->what, "the expected file cannot be read");
    return;
  }
  f = c->utf8 ? ocd_open_utf8(c->request) : ocd_open(c->request);
  if (f == NULL) {
    fail(c->what, "not found");
    free(expected);
    return;
  }
  if (ocd_size(f) != size) fail(c->what, "ocd_size differs from the expected size");
  if (ocd_origin(f, &archive, &entry, &compressed) != c->origin) fail(c->what, "wrong origin");
  if (c->origin == OCD_FROM_ARCHIVE) {
    if (archive == NULL || entry == NULL || !endsWith(archive, c->archive) || strcmp(entry, c->entry) != 0) {
      printf("%s: served from %s, entry %s\n", c->what, archive ? archive : "(none)", entry ? entry : "(none)");
      fail(c->what, "served from the wrong archive or entry");
    }
    if (compressed != c->compressed) fail(c->what, "wrong compressed flag");
  } else if (entry != NULL) {
    fail(c->what, "a loose file with an entry name");
  }
  while ((got = ocd_read(f, chunk, sizeof chunk)) > 0) {
    if (at + (long)got > size || memcmp(chunk, expected + at, got) != 0) {
      fail(c->what, "the bytes differ");
      break;
    }
    at += (long)got;
  }
  if (at != size) fail(c->what, "fewer bytes than expected");
  if (ocd_last_error_code() != OCD_OK) fail(c->what, "a read failed");
  ocd_close(f);
  checkWithoutHandle(c, expected, size);
  free(expected);
}

/* A dialog would stop an engine that asked for none: one showing up ends
 * the program at once, instead of leaving the test to its timeout. A
 * message box is a window of class "#32770". */
static DWORD WINAPI watchForDialogs(LPVOID unused) {
  (void)unused;
  for (;;) {
    if (FindWindowA("#32770", NULL) != NULL) {
      printf("a dialog was shown\n");
      fflush(stdout);
      ExitProcess(3);
    }
    Sleep(20);
  }
}

int main(int argc, char** argv) {
  size_t i;
  ocd_file* missing;
  if (argc != 2) {
    printf("usage: read_game_data EXPECTED_DIR\n");
    return 2;
  }
  CreateThread(NULL, 0, watchForDialogs, NULL, 0, NULL);
  for (i = 0; i < sizeof cases / sizeof cases[0]; ++i) checkCase(&cases[i], argv[1]);

  missing = ocd_open("nothing\\here.txt");
  if (missing != NULL) {
    fail("a name that is nowhere", "opened");
    ocd_close(missing);
  } else if (ocd_last_error()[0] == '\0' || ocd_last_error_code() != OCD_E_NOT_FOUND) {
    fail("a name that is nowhere", "no reason given");
  }
  if (ocd_exists("nothing\\here.txt") != 0 || ocd_last_error_code() != OCD_E_NOT_FOUND) {
    fail("a name that is nowhere", "ocd_exists says yes");
  }
  if (ocd_list_folder("", openListed, NULL) <= 0) fail("the working folder", "ocd_list_folder listed nothing");
  ocd_set_confine(1);
  if (ocd_open("..\\outside.txt") != NULL || ocd_last_error_code() != OCD_E_CONFINED) {
    fail("..\\outside.txt", "not refused by ocd_set_confine(1)");
  }
  ocd_set_confine(0);
  checkManyHandles();

  if (failures != 0) {
    printf("%d failures\n", failures);
    return 1;
  }
  printf("every read as the launcher serves it\n");
  return 0;
}
