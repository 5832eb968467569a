/* read_asset.c: reads one file of the game's data as the launcher finds it.
 *
 *   read_asset NAME [COPY]
 *
 * NAME is code page 932 text with \ between folders (script\product.ini).
 * It is looked up from the working folder: a loose file first, then the
 * archives (*.pak). The program reads the file whole into memory and says
 * where it came from; given COPY, it also copies the file there in pieces,
 * as an engine streams a movie. Exit status 0 on success, 1 on failure
 * (the reason on stderr). */
#include <stdio.h>
#include <stdlib.h>

#include "ocdata.h"

/* Says where the data of `f` comes from, and its size. */
static void describe(ocd_file* f, const char* name)
{
    const char* path;
    const char* entry;
    int compressed;
    /* A double holds every size exactly, and prints the same with every
     * Windows C library (not all know the printf form for long long). */
    double size = (double)ocd_size(f);

    if (ocd_origin(f, &path, &entry, &compressed) == OCD_FROM_ARCHIVE) {
        printf("%s: %.0f bytes, entry %s of %s%s\n", name, size, entry, path,
               compressed ? " (compressed)" : "");
    } else {
        printf("%s: %.0f bytes, loose file %s\n", name, size, path);
    }
}

/* The bytes of `f` in memory (free them with free), their count in
 * *length, and a 0 byte after them so that text can be used as a string.
 * NULL after printing why. */
static unsigned char* read_whole(ocd_file* f, const char* name, size_t* length)
{
    long long size = ocd_size(f);
    unsigned char* data;

    if ((unsigned long long)size >= (size_t)-1) {
        fprintf(stderr, "%s: too large to hold in memory\n", name);
        return NULL;
    }
    data = malloc((size_t)size + 1);
    if (data == NULL) {
        fprintf(stderr, "%s: out of memory\n", name);
        return NULL;
    }
    *length = ocd_read(f, data, (size_t)size);
    if (*length != (size_t)size) {
        /* The data could not be read: a damaged or cut archive. */
        fprintf(stderr, "%s: %s\n", name, ocd_last_error());
        free(data);
        return NULL;
    }
    data[*length] = 0;
    return data;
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
     * a reason. */
    if (!failed && ocd_last_error()[0] != '\0') {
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
    ocd_file* f;
    unsigned char* data;
    size_t length;

    if (argc < 2 || argc > 3) {
        fprintf(stderr, "usage: read_asset NAME [COPY]\n");
        return 2;
    }
    /* A missing file is the engine's to report: no dialog. (That is the
     * default; ocd_set_dialog(1) shows the launcher's Abort, Retry, Ignore
     * box instead.) */
    ocd_set_dialog(0);

    f = ocd_open(argv[1]);
    if (f == NULL) {
        fprintf(stderr, "%s: %s\n", argv[1], ocd_last_error());
        return 1;
    }
    describe(f, argv[1]);
    data = read_whole(f, argv[1], &length);
    ocd_close(f);
    if (data == NULL) return 1;
    /* ... the engine uses data[0] to data[length - 1] here ... */
    free(data);

    if (argc == 3) return copy_in_pieces(argv[1], argv[2]);
    return 0;
}
