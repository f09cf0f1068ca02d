/* The floor for a safe rewrite: for each file named on standard input (one per line), read it,
 * write the same bytes to a new file beside it, flush that to disk, rename it over the file and
 * flush the folder; one file after the other, nothing else. With --no-sync it flushes nothing:
 * the floor of replacing files at all. cli_bench.sh compares carvemontrix-cli with this loop. */
#include <fcntl.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>

static void fail(const char* what, const char* path) {
  perror(what);
  fprintf(stderr, "write_fsync_rename: %s\n", path);
  exit(1);
}

int main(int argc, char** argv) {
  const int sync = !(argc > 1 && strcmp(argv[1], "--no-sync") == 0);
  char path[4096], temp[4200], folder[4096];
  char* bytes = NULL;
  size_t room = 0;
  while (fgets(path, sizeof path, stdin)) {
    path[strcspn(path, "\n")] = '\0';
    if (path[0] == '\0') continue;
    int in = open(path, O_RDONLY);
    struct stat info;
    if (in < 0 || fstat(in, &info) != 0) fail("open", path);
    if ((size_t)info.st_size > room) {
      room = (size_t)info.st_size;
      bytes = realloc(bytes, room);
    }
    ssize_t got = read(in, bytes, (size_t)info.st_size);
    if (got != info.st_size) fail("read", path);
    close(in);
    snprintf(temp, sizeof temp, "%s.tmp", path);
    int out = open(temp, O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (out < 0 || write(out, bytes, (size_t)got) != got || (sync && fsync(out) != 0) ||
        close(out) != 0)
      fail("write", temp);
    if (rename(temp, path) != 0) fail("rename", path);
    if (!sync) continue;
    strcpy(folder, path);
    char* slash = strrchr(folder, '/');
    if (slash)
      *slash = '\0';
    else
      strcpy(folder, ".");
    int dir = open(folder, O_RDONLY | O_DIRECTORY);
    if (dir >= 0) {
      fsync(dir);
      close(dir);
    }
  }
  free(bytes);
  return 0;
}
