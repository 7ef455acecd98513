/* remote_command: sends one remote command (S2F41) to an equipment and prints how it ended.
 *
 *   remote_command HOST PORT DEVICE_ID COMMAND [NAME=VALUE ...]
 *
 * It starts the "GEMHost" project, points its link at HOST:PORT with DEVICE_ID, waits until the
 * connection status says OPERATIONAL, then publishes the command and its parameters (ASCII
 * texts) as JSON to gemhost/hostcommand/sendmessage, which sends S2F41 once, and prints the
 * status that gemhost/hostcommand/responsestatus reports for it:
 *
 *   S2F41 START: reply status 0 (the equipment replied)
 *
 * The status tells how the transaction ended, not whether the equipment accepts the command:
 * the reply's HCACK is carried by no topic of the GEMHost project (the SECS log in log.txt shows
 * it). Exit code 0 when the equipment replied, 1 otherwise (no reply within T3, an S9 or abort
 * message, not sent, or not OPERATIONAL within a minute), 2 for a bad command line.
 *
 * Callbacks run on the library's threads: they record under one lock and wake the main thread,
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

static struct {
  mtx_t lock;
  cnd_t changed;
  bool operational;
  char comment[COMMENT_CAPACITY];
  int replies;
  int64_t reply_status;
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
  } else {
    seen.operational = get_object_long_value(object) == OPERATIONAL;
  }
  cnd_broadcast(&seen.changed);
  mtx_unlock(&seen.lock);
  free_value_object(object); /* the callback owns what it gets */
}

static void on_reply_status(const char *topic, ValueObject *object) {
  (void)topic;
  mtx_lock(&seen.lock);
  seen.reply_status = get_object_long_value(object);
  ++seen.replies;
  cnd_broadcast(&seen.changed);
  mtx_unlock(&seen.lock);
  free_value_object(object);
}

/* ---- the main thread ---- */

static bool is_operational(const void *unused) {
  (void)unused;
  return seen.operational;
}

static bool has_replies(const void *count) { return seen.replies >= *(const int *)count; }

/* True once `condition` holds (checked under the lock); false after WAIT_SECONDS. */
static bool wait_for(bool (*condition)(const void *), const void *argument) {
  struct timespec deadline;
  timespec_get(&deadline, TIME_UTC);
  deadline.tv_sec += WAIT_SECONDS;
  mtx_lock(&seen.lock);
  bool held = condition(argument);
  while (!held && cnd_timedwait(&seen.changed, &seen.lock, &deadline) == thrd_success) held = condition(argument);
  mtx_unlock(&seen.lock);
  return held;
}

/* Appends `text` to `out` as a JSON string; false when it does not fit. */
static bool append_json_string(char *out, size_t capacity, const char *text) {
  size_t length = strlen(out);
  const size_t needed_per_byte = 6; /* \u00XX */
  if (length + 2 >= capacity) return false;
  out[length++] = '"';
  for (const unsigned char *c = (const unsigned char *)text; *c; ++c) {
    if (length + needed_per_byte + 2 >= capacity) return false;
    if (*c == '"' || *c == '\\') {
      out[length++] = '\\';
      out[length++] = (char)*c;
    } else if (*c < 0x20) {
      length += (size_t)snprintf(out + length, capacity - length, "\\u%04x", *c);
    } else {
      out[length++] = (char)*c;
    }
  }
  out[length++] = '"';
  out[length] = '\0';
  return true;
}

static bool append(char *out, size_t capacity, const char *text) {
  const size_t length = strlen(out);
  if (length + strlen(text) >= capacity) return false;
  strcpy(out + length, text);
  return true;
}

/* The S2F41 payload: {"Command": {"value": COMMAND, "type": 20}, "CommandParams": {"values":
 * [{"values": [{"value": NAME, "type": 20}, {"value": VALUE, "type": 20}]}, ...]}}. Every
 * publish names all parameters, so none is left over from an earlier command. */
static bool command_payload(char *out, size_t capacity, const char *command, char **parameters, int count) {
  out[0] = '\0';
  bool fits = append(out, capacity, "{\"Command\": {\"value\": ") && append_json_string(out, capacity, command) &&
              append(out, capacity, ", \"type\": 20}, \"CommandParams\": {\"values\": [");
  for (int i = 0; fits && i < count; ++i) {
    char *equals = strchr(parameters[i], '=');
    *equals = '\0';
    fits = append(out, capacity, i == 0 ? "{\"values\": [{\"value\": " : ", {\"values\": [{\"value\": ") &&
           append_json_string(out, capacity, parameters[i]) &&
           append(out, capacity, ", \"type\": 20}, {\"value\": ") &&
           append_json_string(out, capacity, equals + 1) && append(out, capacity, ", \"type\": 20}]}");
    *equals = '=';
  }
  return fits && append(out, capacity, "]}}");
}

static const char *status_meaning(int64_t status) {
  switch (status) {
    case 0: return "the equipment replied";
    case 1: return "no reply within T3";
    case 2: return "the equipment answered with an S9 error message";
    case 3: return "the equipment aborted the transaction";
    case 4: return "the message could not be sent";
    case 5: return "spooled";
    default: return "unknown status";
  }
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
  bool usable = argc >= 5 && parse_number(argv[2], 1, 65535, &port) && parse_number(argv[3], 0, 32767, &device_id);
  for (int i = 5; usable && i < argc; ++i) usable = strchr(argv[i], '=') != NULL;
  static char payload[64 * 1024];
  if (!usable || !command_payload(payload, sizeof payload, argv[4], argv + 5, argc - 5)) {
    fprintf(stderr, "usage: %s HOST PORT DEVICE_ID COMMAND [NAME=VALUE ...]\n", argv[0]);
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
  if (!wait_for(is_operational, NULL)) {
    mtx_lock(&seen.lock);
    fprintf(stderr, "not OPERATIONAL within %d s; the status said: %s\n", WAIT_SECONDS, seen.comment);
    mtx_unlock(&seen.lock);
    return 1;
  }

  /* The status topic's current value arrives inside subscribe: the reply is the one after it. */
  if (!succeeded(subscribe(wrapper, "gemhost/hostcommand/responsestatus", on_reply_status, handle), "subscribe")) {
    return 1;
  }
  mtx_lock(&seen.lock);
  const int next = seen.replies + 1;
  mtx_unlock(&seen.lock);
  if (!succeeded(publish_json(wrapper, "gemhost/hostcommand/sendmessage", payload), "publish_json")) return 1;
  if (!wait_for(has_replies, &next)) {
    fprintf(stderr, "no reply status within %d s\n", WAIT_SECONDS);
    return 1;
  }
  mtx_lock(&seen.lock);
  const int64_t status = seen.reply_status;
  mtx_unlock(&seen.lock);
  printf("S2F41 %s: reply status %" PRId64 " (%s)\n", argv[4], status, status_meaning(status));
  return status == 0 ? 0 : 1;
}
