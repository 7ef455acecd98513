/* first_values: connects the GEM host to one equipment and prints every value the equipment
 * reports, with its kind, for as long as it runs.
 *
 *   first_values HOST PORT DEVICE_ID [--model MODEL_FILE] [--count N]
 *
 * It starts the "GEMHost" project, points its link at HOST:PORT with DEVICE_ID by publishing
 * to the configuration topics, installs the GEM model of MODEL_FILE when one is given (without
 * one, events arrive only as JSON texts under gemhost/variables/ceid/{ceid}), waits until the
 * connection status says OPERATIONAL and prints each value that arrives under
 * gemhost/variables/#, one line each:
 *
 *   gemhost/variables/vid/filmthickness = 101.5 (Double)
 *
 * With --count it ends after N values (exit code 0), or with exit code 1 when no value came for
 * a minute; without it, it runs until interrupted. It also ends with 1 when the equipment is not
 * OPERATIONAL within a minute, saying what the connection status last said.
 *
 * Callbacks run on the library's threads: they print under one lock and wake the main thread,
 * which waits with a deadline. Only corvane.h is used. */
#include <inttypes.h>
#include <stdbool.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <threads.h>
#include <time.h>

#include "corvane/corvane.h"

enum { OPERATIONAL = 0, WAIT_SECONDS = 60, COMMENT_CAPACITY = 512 };
#define MAX_MODEL_BYTES (64L * 1024 * 1024)

static struct {
  mtx_t lock;
  cnd_t changed;
  bool operational;
  char comment[COMMENT_CAPACITY];
  long printed;
} seen;

/* The instance lives as long as the process: the library stops its threads at exit. */
static CorvaneWrapper *wrapper;

static const char *kind_name(uint8_t kind) {
  static const char *const names[] = {"String", "Long", "Array", "Binary", "Boolean", "Double"};
  return kind < sizeof names / sizeof names[0] ? names[kind] : "unknown kind";
}

/* The shortest text that reads back as the number: 181.2 for an F4 item's 181.2, which a
 * double holds as 181.19999694824219. */
static void print_number(double number) {
  const bool single = (double)(float)number == number;
  char text[32];
  for (int digits = 1; digits <= 17; ++digits) {
    snprintf(text, sizeof text, "%.*g", digits, number);
    if (single ? strtof(text, NULL) == (float)number : strtod(text, NULL) == number) break;
  }
  fputs(text, stdout);
}

/* Any value as text: arrays element by element, bytes in hexadecimal. */
static void print_value(const Value *value) {
  switch (get_value_type(value)) {
    case 0: {
      char *text = get_string_value(value);
      printf("\"%s\"", text ? text : "");
      free_allocated_string(text);
      break;
    }
    case 1: printf("%" PRId64, get_long_value(value)); break;
    case 2: {
      const size_t length = get_array_length(value);
      fputc('[', stdout);
      for (size_t i = 0; i < length; ++i) {
        ValueObject *element = get_array_element(value, i);
        Value *inner = get_value(element);
        if (i > 0) fputs(", ", stdout);
        print_value(inner);
        free_value(inner);
        free_value_object(element);
      }
      fputc(']', stdout);
      break;
    }
    case 3: {
      const size_t length = get_binary_length(value);
      uint8_t *bytes = get_binary_value(value);
      for (size_t i = 0; i < length; ++i) printf(i == 0 ? "0x%02X" : " 0x%02X", (unsigned)bytes[i]);
      free_binary(bytes, length);
      break;
    }
    case 4: fputs(get_boolean_value(value) ? "true" : "false", stdout); break;
    case 5: print_number(get_double_value(value)); break;
    default: fputs("?", stdout); break;
  }
}

/* ---- callbacks (library threads) ---- */

static void on_value(const char *topic, ValueObject *object) {
  Value *value = get_value(object);
  mtx_lock(&seen.lock);
  printf("%s = ", topic);
  print_value(value);
  printf(" (%s%s)\n", kind_name(get_value_type(value)), get_quality(object) == 0 ? "" : ", bad quality");
  fflush(stdout);
  ++seen.printed;
  cnd_broadcast(&seen.changed);
  mtx_unlock(&seen.lock);
  free_value(value);
  free_value_object(object); /* the callback owns what it gets */
}

static void on_status(const char *topic, ValueObject *object) {
  mtx_lock(&seen.lock);
  if (strstr(topic, "comment")) {
    char *text = get_object_string_value(object);
    snprintf(seen.comment, sizeof seen.comment, "%s", text ? text : "");
    free_allocated_string(text);
  } else if (get_quality(object) == 0) {
    seen.operational = get_object_long_value(object) == OPERATIONAL;
  }
  cnd_broadcast(&seen.changed);
  mtx_unlock(&seen.lock);
  free_value_object(object);
}

/* ---- the main thread ---- */

static struct timespec seconds_from_now(int seconds) {
  struct timespec deadline;
  timespec_get(&deadline, TIME_UTC);
  deadline.tv_sec += seconds;
  return deadline;
}

static bool wait_until_operational(void) {
  const struct timespec deadline = seconds_from_now(WAIT_SECONDS);
  mtx_lock(&seen.lock);
  while (!seen.operational && cnd_timedwait(&seen.changed, &seen.lock, &deadline) == thrd_success) {
  }
  const bool operational = seen.operational;
  if (operational) {
    fprintf(stderr, "OPERATIONAL: %s\n", seen.comment);
  } else {
    fprintf(stderr, "not OPERATIONAL within %d s; the status said: %s\n", WAIT_SECONDS, seen.comment);
  }
  mtx_unlock(&seen.lock);
  return operational;
}

/* Waits until `count` values were printed; false when none came for WAIT_SECONDS. */
static bool wait_for_values(long count) {
  mtx_lock(&seen.lock);
  bool quiet = false;
  while (seen.printed < count && !quiet) {
    const long before = seen.printed;
    const struct timespec deadline = seconds_from_now(WAIT_SECONDS);
    while (seen.printed == before && !quiet) {
      quiet = cnd_timedwait(&seen.changed, &seen.lock, &deadline) != thrd_success;
    }
  }
  const long printed = seen.printed;
  mtx_unlock(&seen.lock);
  if (quiet) fprintf(stderr, "no value for %d s after %ld of %ld\n", WAIT_SECONDS, printed, count);
  return !quiet;
}

static char *read_file(const char *path) {
  FILE *file = fopen(path, "rb");
  if (!file) return NULL;
  char *text = malloc(1);
  size_t length = 0;
  char chunk[4096];
  for (size_t n; text && (n = fread(chunk, 1, sizeof chunk, file)) > 0; length += n) {
    char *grown = length + n <= MAX_MODEL_BYTES ? realloc(text, length + n + 1) : NULL;
    if (!grown) free(text);
    text = grown;
    if (text) memcpy(text + length, chunk, n);
  }
  if (text) text[length] = '\0';
  fclose(file);
  return text;
}

static bool parse_number(const char *text, long low, long high, long *out) {
  char *end = NULL;
  const long value = strtol(text, &end, 10);
  if (end == text || *end != '\0' || value < low || value > high) return false;
  *out = value;
  return true;
}

static int usage(const char *program) {
  fprintf(stderr, "usage: %s HOST PORT DEVICE_ID [--model MODEL_FILE] [--count N]\n", program);
  return 2;
}

static bool succeeded(TResult result, const char *what) {
  if (result != 0) fprintf(stderr, "%s failed with %d\n", what, (int)result);
  return result == 0;
}

/* Points the link at the equipment. Each setting written moves the link at once, so one that
 * is in effect already is left alone; a value out of range is refused with 9 and a line on
 * standard error saying why. The port goes before the host, so that no moment points the new
 * host at the old port. */
static bool point_at(const char *host, long port, long device_id) {
  char current_host[256];
  const bool same_host = get_topic_string(wrapper, "gemhost/configuration/equipmenthostname", current_host,
                                          sizeof current_host) > 0 &&
                         strcmp(current_host, host) == 0;
  return (get_topic_int(wrapper, "gemhost/configuration/deviceid") == device_id ||
          succeeded(publish_int(wrapper, "gemhost/configuration/deviceid", device_id), "setting the device id")) &&
         (get_topic_int(wrapper, "gemhost/configuration/activeport") == port ||
          succeeded(publish_int(wrapper, "gemhost/configuration/activeport", port), "setting the port")) &&
         (same_host ||
          succeeded(publish_string(wrapper, "gemhost/configuration/equipmenthostname", host), "setting the host"));
}

int main(int argc, char **argv) {
  long port = 0, device_id = 0, count = 0;
  const char *model_file = NULL;
  if (argc < 4 || !parse_number(argv[2], 1, 65535, &port) || !parse_number(argv[3], 0, 32767, &device_id)) {
    return usage(argv[0]);
  }
  for (int i = 4; i < argc; i += 2) {
    if (i + 1 >= argc) return usage(argv[0]);
    if (strcmp(argv[i], "--model") == 0) {
      model_file = argv[i + 1];
    } else if (strcmp(argv[i], "--count") != 0 || !parse_number(argv[i + 1], 1, 1000000000L, &count)) {
      return usage(argv[0]);
    }
  }
  char *model = NULL;
  if (model_file && !(model = read_file(model_file))) {
    fprintf(stderr, "cannot read the model file %s\n", model_file);
    return 1;
  }
  mtx_init(&seen.lock, mtx_plain);
  cnd_init(&seen.changed);

  uint8_t handle[16];
  if (!succeeded(new_wrapper(&wrapper), "new_wrapper") ||
      !succeeded(subscribe(wrapper, "gemhost/configuration/connectionstatus", on_status, handle), "subscribe") ||
      !succeeded(subscribe(wrapper, "gemhost/configuration/connectionstatuscomment", on_status, handle), "subscribe") ||
      !succeeded(wrapper_start_main(wrapper, "GEMHost"), "wrapper_start_main")) {
    return 1;
  }
  /* The model goes first: the start-up on the equipment then defines its reports at once,
   * where a model installed later makes it run again. */
  if (model) {
    const bool installed = succeeded(set_gem_model(wrapper, model), "set_gem_model");
    free(model);
    if (!installed) return 1;
  }
  /* Subscribed before the link reaches the equipment, so that no value is missed; current
   * values of good quality, if any, come first. */
  if (!succeeded(subscribe(wrapper, "gemhost/variables/#", on_value, handle), "subscribe")) return 1;
  if (!point_at(argv[1], port, device_id)) return 1;
  if (!wait_until_operational()) return 1;
  if (count == 0) {
    mtx_lock(&seen.lock);
    for (;;) cnd_wait(&seen.changed, &seen.lock); /* until interrupted */
  }
  return wait_for_values(count) ? 0 : 1;
}
