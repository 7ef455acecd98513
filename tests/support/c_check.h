/* Assertions for the C-interface test programs, which are written in C against corvane.h
 * only. A failed check prints where and what, and the program's exit code counts failures. */
#ifndef CORVANE_TESTS_C_CHECK_H
#define CORVANE_TESTS_C_CHECK_H

#include <stdio.h>
#include <string.h>

/* Failure count shared by the macros in this header and by the CHECK macros of c_capture.h, which
   add to it by name. Being static, it is separate in each translation unit, so CHECK_RESULT sees
   only the failures counted in its own source file. */
static int c_check_failures = 0;

/* A failed check does not return: the test goes on, so a pointer checked here still needs its own
   guard before it is used. The do/while wrapper makes the macro one statement, which keeps it
   valid in an if/else without braces. */
#define CHECK(cond)                                                           \
  do {                                                                        \
    if (!(cond)) {                                                            \
      fprintf(stderr, "%s:%d: CHECK failed: %s\n", __FILE__, __LINE__, #cond); \
      ++c_check_failures;                                                     \
    }                                                                         \
  } while (0)

/* Both sides are evaluated once and widened before comparing, so -1 and 4294967295u differ here,
   though a plain == would convert -1 to unsigned and find them equal. */
#define CHECK_EQ_INT(a, b)                                                              \
  do {                                                                                  \
    long long c_check_a = (long long)(a), c_check_b = (long long)(b);                   \
    if (c_check_a != c_check_b) {                                                       \
      fprintf(stderr, "%s:%d: CHECK failed: %s == %s (%lld != %lld)\n", __FILE__, __LINE__, \
              #a, #b, c_check_a, c_check_b);                                            \
      ++c_check_failures;                                                               \
    }                                                                                   \
  } while (0)

/* NULL on either side fails, even when both are NULL. The message prints "(null)" instead, because
   passing NULL to %s is undefined. */
#define CHECK_EQ_STR(a, b)                                                                   \
  do {                                                                                       \
    const char *c_check_a = (a), *c_check_b = (b);                                           \
    if (c_check_a == NULL || c_check_b == NULL || strcmp(c_check_a, c_check_b) != 0) {       \
      fprintf(stderr, "%s:%d: CHECK failed: %s == %s (\"%s\" != \"%s\")\n", __FILE__, __LINE__, \
              #a, #b, c_check_a ? c_check_a : "(null)", c_check_b ? c_check_b : "(null)");   \
      ++c_check_failures;                                                                    \
    }                                                                                        \
  } while (0)

/* The exit code of a test program: 0 when every check held. */
#define CHECK_RESULT() (c_check_failures == 0 ? 0 : 1)

#endif
