/* Captures what the library writes to standard output and standard error, so a C test can
 * check the exact lines. POSIX only, like the test programs that use it. */
#ifndef CORVANE_TESTS_C_CAPTURE_H
#define CORVANE_TESTS_C_CAPTURE_H

#include <fcntl.h>
#include <stdio.h>
#include <string.h>
#include <unistd.h>

typedef struct {
  int saved_out, saved_err;
  char out[16384], err[16384];
} Capture;

static void capture_read(const char *path, char *buffer, size_t size) {
  buffer[0] = '\0';
  FILE *file = fopen(path, "rb");
  if (file == NULL) return;
  size_t n = fread(buffer, 1, size - 1, file);
  buffer[n] = '\0';
  fclose(file);
}

/* From here on, both streams go to files in the working directory. */
static void capture_begin(Capture *c) {
  fflush(stdout);
  fflush(stderr);
  c->saved_out = dup(1);
  c->saved_err = dup(2);
  int out = open("captured-stdout.txt", O_WRONLY | O_CREAT | O_TRUNC, 0600);
  int err = open("captured-stderr.txt", O_WRONLY | O_CREAT | O_TRUNC, 0600);
  dup2(out, 1);
  dup2(err, 2);
  close(out);
  close(err);
}

/* Restores the streams and reads what was written into c->out and c->err. */
static void capture_end(Capture *c) {
  fflush(stdout);
  fflush(stderr);
  dup2(c->saved_out, 1);
  dup2(c->saved_err, 2);
  close(c->saved_out);
  close(c->saved_err);
  capture_read("captured-stdout.txt", c->out, sizeof c->out);
  capture_read("captured-stderr.txt", c->err, sizeof c->err);
}

#define CHECK_CONTAINS(haystack, needle)                                                    \
  do {                                                                                      \
    if (strstr((haystack), (needle)) == NULL) {                                             \
      fprintf(stderr, "%s:%d: CHECK failed: \"%s\" not in:\n%s\n", __FILE__, __LINE__,      \
              (needle), (haystack));                                                        \
      ++c_check_failures;                                                                   \
    }                                                                                       \
  } while (0)

#define CHECK_NOT_CONTAINS(haystack, needle)                                                \
  do {                                                                                      \
    if (strstr((haystack), (needle)) != NULL) {                                             \
      fprintf(stderr, "%s:%d: CHECK failed: \"%s\" unexpectedly in:\n%s\n", __FILE__,       \
              __LINE__, (needle), (haystack));                                              \
      ++c_check_failures;                                                                   \
    }                                                                                       \
  } while (0)

#endif
