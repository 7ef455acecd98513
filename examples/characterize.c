/* characterize: asks an equipment nobody has documented for its GEM model and prints it.
 *
 *   characterize HOST PORT DEVICE_ID [MODEL_FILE]
 *
 * It starts the "GEMHost" project, points its link at HOST:PORT with DEVICE_ID, waits until the
 * connection status says OPERATIONAL, then calls characterize: the library asks the equipment
 * for its status and data variables (with a value of each, read for its format), constants,
 * alarms, events and the reports each event carries, installs the model it found and answers
 * its JSON, which this program prints on standard output. With MODEL_FILE it also writes the
 * JSON there alone (standard output carries the library's start lines too): a model file for
 * set_gem_model, the "modelFile" setting or first_values --model.
 *
 * Nothing on the equipment changes: where alarms or events can only be listed by enabling them,
 * the library puts their states back. Exit code 0 with the model printed (and saved); 1 when
 * the equipment is not OPERATIONAL within a minute, the characterization fails (the reason on
 * standard error) or the file cannot be written; 2 for a bad command line.
 *
 * Callbacks run on the library's threads: they record under one lock and wake the main thread,
 * which waits with a deadline. Only corvane.h is used. */
#include <stdbool.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <threads.h>
#include <time.h>

#include "corvane/corvane.h"

enum { OPERATIONAL = 0, WAIT_SECONDS = 60, COMMENT_CAPACITY = 512 };

static struct {
  mtx_t lock;
  cnd_t changed;
  bool operational;
  char comment[COMMENT_CAPACITY];
} seen;

/* The instance lives as long as the process: the library stops its threads at exit. */
static CorvaneWrapper *wrapper;

/* ---- callbacks (library threads) ---- */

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
  free_value_object(object); /* the callback owns what it gets */
}

/* ---- the main thread ---- */

static bool wait_until_operational(void) {
  struct timespec deadline;
  timespec_get(&deadline, TIME_UTC);
  deadline.tv_sec += WAIT_SECONDS;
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

static bool write_file(const char *path, const char *text) {
  FILE *file = fopen(path, "wb");
  if (!file) return false;
  const bool written = fputs(text, file) >= 0 && fputc('\n', file) != EOF;
  return fclose(file) == 0 && written;
}

static bool parse_number(const char *text, long low, long high, long *out) {
  char *end = NULL;
  const long value = strtol(text, &end, 10);
  if (end == text || *end != '\0' || value < low || value > high) return false;
  *out = value;
  return true;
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
  long port = 0, device_id = 0;
  if (argc < 4 || argc > 5 || !parse_number(argv[2], 1, 65535, &port) ||
      !parse_number(argv[3], 0, 32767, &device_id)) {
    fprintf(stderr, "usage: %s HOST PORT DEVICE_ID [MODEL_FILE]\n", argv[0]);
    return 2;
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
  if (!point_at(argv[1], port, device_id)) return 1;
  if (!wait_until_operational()) return 1;

  /* The model found is installed before the call returns; the start-up then runs again, for it. */
  char *json = NULL;
  if (!succeeded(characterize(wrapper, &json), "characterize")) return 1;
  puts(json);
  const bool saved = argc < 5 || write_file(argv[4], json);
  if (!saved) fprintf(stderr, "cannot write the model file %s\n", argv[4]);
  free_allocated_string(json);
  return saved ? 0 : 1;
}
