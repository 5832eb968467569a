/* read_asset.c: reads one file of the game's data as the launcher finds it.
 *
 *   read_asset NAME [COPY]
 *
 * NAME is code page 932 text with \ between folders (script\product.ini).
 * It is looked up from the working folder: a loose file first, then the
 * archives (*.pak). The program says where the file comes from, reads it
 * whole into memory in one call; given COPY, it also copies the file there
 * in pieces, as an engine streams a movie. Exit status 0 on success, 1 on
 * failure (the reason on stderr). */
#include <stdio.h>
#include <stdlib.h>

#include "ocdata.h"

/* Says where the data of `name` comes from, and its size, without opening
 * it. 0, or 1 after printing why. */
static int describe(const char* name)
{
    ocd_stat_info info;
    /* A double holds every size exactly, and prints the same with every
     * Windows C library (not all know the printf form for long long). */
    double size;

    if (ocd_stat(name, &info) != 0) {
        fprintf(stderr, "%s: %s\n", name, ocd_last_error());
        return 1;
    }
    size = (double)info.size;
    if (info.origin == OCD_FROM_ARCHIVE) {
        printf("%s: %.0f bytes, entry %s of %s%s\n", name, size, info.entry, info.path,
               info.compressed ? " (compressed)" : "");
    } else {
        printf("%s: %.0f bytes, loose file %s\n", name, size, info.path);
    }
    return 0;
}

/* Copies the data of `name` to the file `path` 64 KiB at a time, through
 * a handle of its own: the memory it takes does not grow with the file.
 * 0 on success, 1 after printing why. */
static int copy_in_pieces(const char* name, const char* path)
{
    static unsigned char piece[64 * 1024];
    ocd_file* f;
    FILE* out;
    size_t got;
    int failed = 0;

    f = ocd_open(name);
    if (f == NULL) {
        fprintf(stderr, "%s: %s\n", name, ocd_last_error());
        return 1;
    }
    out = fopen(path, "wb");
    if (out == NULL) {
        perror(path);
        ocd_close(f);
        return 1;
    }
    do {
        got = ocd_read(f, piece, sizeof piece);
        if (fwrite(piece, 1, got, out) != got) {
            perror(path);
            failed = 1;
            break;
        }
    } while (got == sizeof piece);
    /* A short read is the end of the data or a fault; only a fault leaves
     * an error code. */
    if (!failed && ocd_last_error_code() != OCD_OK) {
        fprintf(stderr, "%s: %s\n", name, ocd_last_error());
        failed = 1;
    }
    ocd_close(f);
    if (fclose(out) != 0 && !failed) {
        perror(path);
        failed = 1;
    }
    return failed;
}

int main(int argc, char** argv)
{
    unsigned char* data;
    size_t length;

    if (argc < 2 || argc > 3) {
        fprintf(stderr, "usage: read_asset NAME [COPY]\n");
        return 2;
    }
    /* A missing file is the engine's to report: no dialog. (That is the
     * default; ocd_set_dialog(1) shows the launcher's Abort, Retry, Ignore
     * box instead.) Names from the command line may not leave the game
     * folder. */
    ocd_set_dialog(0);
    ocd_set_confine(1);

    if (describe(argv[1]) != 0) return 1;
    /* The bytes, and a 0 byte after them so that text can be used as a
     * string; ocd_free releases them (not free: the library's C runtime
     * may not be the program's). */
    data = ocd_read_whole(argv[1], &length);
    if (data == NULL) {
        fprintf(stderr, "%s: %s\n", argv[1], ocd_last_error());
        return 1;
    }
    /* ... the engine uses data[0] to data[length - 1] here ... */
    ocd_free(data);

    if (argc == 3) return copy_in_pieces(argv[1], argv[2]);
    return 0;
}
