/* The floor for bstset's output: writes the lines of a file to standard
 * output with one write(2) per line, as a program that flushes after every
 * line must at least do. The file is read whole before the clock matters. */
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <unistd.h>

int main(int argc, char **argv) {
  if (argc != 2) {
    fprintf(stderr, "usage: write_floor FILE\n");
    return 2;
  }
  FILE *in = fopen(argv[1], "rb");
  if (in == NULL) {
    perror(argv[1]);
    return 1;
  }
  size_t size = 0, capacity = 1 << 20;
  char *text = malloc(capacity);
  size_t got;
  while (text != NULL &&
         (got = fread(text + size, 1, capacity - size, in)) > 0) {
    size += got;
    if (size == capacity) {
      capacity *= 2;
      text = realloc(text, capacity);
    }
  }
  fclose(in);
  if (text == NULL) {
    return 1;
  }
  for (size_t start = 0; start < size;) {
    const char *end = memchr(text + start, '\n', size - start);
    size_t length =
        end == NULL ? size - start : (size_t)(end - text) - start + 1;
    if (write(STDOUT_FILENO, text + start, length) != (ssize_t)length) {
      return 1;
    }
    start += length;
  }
  free(text);
  return 0;
}
