/* The live demo of the GEM host, and the acceptance program that runs the same steps against
 * any GEM equipment: an application's whole life with the library, using only corvane.h.
 *
 *   gemhost_demo MODEL_FILE SECOND_PORT
 *
 * It starts the "GEMHost" project (whose settings file in the working directory names the
 * equipment's port), installs the GEM model of MODEL_FILE, waits for the connection status to
 * reach OPERATIONAL, shows the event reports that arrive, sends a remote command and shows its
 * reply status, moves the link to the equipment listening on SECOND_PORT, reads and replaces the
 * model. Every step checks what it shows; the exit code is 0 only when every step held.
 *
 * Callbacks run on the library's threads; they record what they see under one lock and wake the
 * main thread, which waits on that with a deadline. */
#include <inttypes.h>
#include <pthread.h>
#include <stdarg.h>
#include <stdbool.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <time.h>

#include "corvane/corvane.h"

#define TOOL "gemhost"
#define SETTINGS_FILE "GEMHostProperties.xml"
#define OPERATIONAL 0
enum { WAIT_SECONDS = 60, TEXT_CAPACITY = 512 };

/* The event the demo's model defines and the command the demo sends: the same on the
 * repository's scripted equipment and on the third-party one. */
#define EVENT_TOPIC TOOL "/variables/ceid/waferprocessed"
#define COMMAND_TOPIC TOOL "/hostcommand/sendmessage"
#define COMMAND_STATUS_TOPIC TOOL "/hostcommand/responsestatus"
#define START_COMMAND                                                              \
  "{\"Command\": {\"value\": \"START\", \"type\": 20},"                            \
  " \"CommandParams\": {\"values\": [{\"values\": [{\"value\": \"PPID\", \"type\": 20}," \
  " {\"value\": \"RECIPE-B\", \"type\": 20}]}]}}"

/* What the callbacks have seen. */
static struct {
  pthread_mutex_t lock;
  pthread_cond_t changed;
  int64_t status;
  bool status_known;
  char comment[TEXT_CAPACITY];
  int events;
  int command_replies;
  int64_t command_status;
} seen;

/* ---- printing ---- */

static const char *state_name(int64_t state) {
  switch (state) {
    case -80: return "ENABLE_ALL_EVENTS_FAILED";
    case -70: return "ENABLE_EVENTS_FAILED";
    case -60: return "LINK_REPORTS_FAILED";
    case -50: return "CREATE_REPORTS_FAILED";
    case -40: return "ENABLE_ALARMS_FAILED";
    case -30: return "ONLINE_FAILED";
    case -20: return "COMMUNICATION_FAILED";
    case -10: return "CONNECT_FAILED";
    case -1: return "DISCONNECTED";
    case 0: return "OPERATIONAL";
    case 10: return "CONNECTED";
    default: return "?";
  }
}

static void step(const char *title) { printf("\n== %s\n", title); }

static void say(const char *format, ...) {
  va_list arguments;
  va_start(arguments, format);
  fputs("   ", stdout);
  vprintf(format, arguments);
  fputc('\n', stdout);
  va_end(arguments);
  fflush(stdout);
}

/* The library stops the project's threads as the process exits. */
static _Noreturn void leave(int code) {
  exit(code);
}

static _Noreturn void fail(const char *format, ...) {
  va_list arguments;
  va_start(arguments, format);
  fputs("FAILED: ", stdout);
  vprintf(format, arguments);
  fputc('\n', stdout);
  va_end(arguments);
  leave(1);
}

static void expect_ok(TResult result, const char *what) {
  if (result != 0) fail("%s answered %d", what, (int)result);
}

/* A value in one line: "21.5 (Double)". */
static void value_text(const Value *value, char *text, size_t capacity) {
  switch (get_value_type(value)) {
    case 0: {
      char *string = get_string_value(value);
      const char *shown = string ? string : "";
      const int limit = 160; /* event texts are long: their start tells what they are */
      snprintf(text, capacity, "\"%.*s%s\" (String)", limit, shown, strlen(shown) > (size_t)limit ? "..." : "");
      free_allocated_string(string);
      break;
    }
    case 1: snprintf(text, capacity, "%" PRId64 " (Long)", get_long_value(value)); break;
    case 2: snprintf(text, capacity, "%zu values (Array)", get_array_length(value)); break;
    case 3: snprintf(text, capacity, "%zu bytes (Binary)", get_binary_length(value)); break;
    case 4: snprintf(text, capacity, "%s (Boolean)", get_boolean_value(value) ? "true" : "false"); break;
    case 5: snprintf(text, capacity, "%g (Double)", get_double_value(value)); break;
    default: snprintf(text, capacity, "(kind %u)", (unsigned)get_value_type(value)); break;
  }
}

/* ---- callbacks (library threads) ---- */

static bool good(const ValueObject *value) { return get_quality(value) == 0; }

static void on_status(const char *topic, ValueObject *value) {
  if (good(value)) {
    Value *v = get_value(value);
    pthread_mutex_lock(&seen.lock);
    if (strstr(topic, "comment")) {
      char *text = get_string_value(v);
      snprintf(seen.comment, sizeof seen.comment, "%s", text ? text : "");
      free_allocated_string(text);
      say("[status]   comment: %s", seen.comment);
    } else {
      seen.status = get_long_value(v);
      seen.status_known = true;
      say("[status]   %" PRId64 " %s", seen.status, state_name(seen.status));
    }
    pthread_cond_broadcast(&seen.changed);
    pthread_mutex_unlock(&seen.lock);
    free_value(v);
  }
  free_value_object(value);
}

static void on_variable(const char *topic, ValueObject *value) {
  if (good(value)) {
    char text[TEXT_CAPACITY];
    Value *v = get_value(value);
    value_text(v, text, sizeof text);
    free_value(v);
    say("[variable] %s = %s", topic, text);
    if (strcmp(topic, EVENT_TOPIC) == 0) {
      pthread_mutex_lock(&seen.lock);
      ++seen.events;
      pthread_cond_broadcast(&seen.changed);
      pthread_mutex_unlock(&seen.lock);
    }
  }
  free_value_object(value);
}

static void on_command_status(const char *topic, ValueObject *value) {
  (void)topic;
  if (good(value)) {
    pthread_mutex_lock(&seen.lock);
    seen.command_status = get_object_long_value(value);
    ++seen.command_replies;
    pthread_cond_broadcast(&seen.changed);
    pthread_mutex_unlock(&seen.lock);
  }
  free_value_object(value);
}

/* ---- waiting (main thread) ---- */

typedef bool (*Condition)(const void *argument);

/* True once `condition` holds (checked under the lock), false after WAIT_SECONDS. */
static bool wait_for(Condition condition, const void *argument) {
  struct timespec deadline;
  clock_gettime(CLOCK_MONOTONIC, &deadline);
  deadline.tv_sec += WAIT_SECONDS;
  pthread_mutex_lock(&seen.lock);
  bool held = condition(argument);
  while (!held && pthread_cond_timedwait(&seen.changed, &seen.lock, &deadline) == 0) {
    held = condition(argument);
  }
  held = held || condition(argument);
  pthread_mutex_unlock(&seen.lock);
  return held;
}

/* OPERATIONAL, on the port named by `argument` when it is not NULL. */
static bool operational_on(const void *argument) {
  const char *port = argument;
  return seen.status_known && seen.status == OPERATIONAL && (!port || strstr(seen.comment, port));
}

static bool events_at_least(const void *argument) { return seen.events >= *(const int *)argument; }

static bool replies_at_least(const void *argument) { return seen.command_replies >= *(const int *)argument; }

static int counter(const int *value) {
  pthread_mutex_lock(&seen.lock);
  const int copy = *value;
  pthread_mutex_unlock(&seen.lock);
  return copy;
}

/* ---- files ---- */

/* The whole file as a NUL-terminated text, or NULL. */
static char *read_file(const char *path) {
  FILE *file = fopen(path, "rb");
  if (!file) return NULL;
  char *text = NULL;
  size_t length = 0;
  char buffer[4096];
  for (size_t n; (n = fread(buffer, 1, sizeof buffer, file)) > 0; length += n) {
    char *grown = realloc(text, length + n + 1);
    if (!grown) {
      free(text);
      fclose(file);
      return NULL;
    }
    text = grown;
    memcpy(text + length, buffer, n);
  }
  fclose(file);
  if (text) text[length] = '\0';
  return text;
}

/* The <int> value stored under `key` in the settings file, or -1. */
static long settings_int(const char *key) {
  char *text = read_file(SETTINGS_FILE);
  long value = -1;
  char wanted[64];
  snprintf(wanted, sizeof wanted, "<string>%s</string>", key);
  const char *at = text ? strstr(text, wanted) : NULL;
  if (at && (at = strstr(at, "<int>"))) value = strtol(at + 5, NULL, 10);
  free(text);
  return value;
}

/* ---- the demo ---- */

static void subscribe_to(CorvaneWrapper *w, const char *pattern, TopicCallback callback) {
  uint8_t handle[16];
  expect_ok(subscribe(w, pattern, callback, handle), pattern);
}

static char *model_text(CorvaneWrapper *w) {
  char *json = NULL;
  expect_ok(get_gem_model(w, &json), "get_gem_model");
  return json;
}

int main(int argc, char **argv) {
  char *end = NULL;
  const long port = argc == 3 ? strtol(argv[2], &end, 10) : 0;
  if (argc != 3 || *end != '\0' || port < 1 || port > 65535) {
    fprintf(stderr, "usage: %s MODEL_FILE SECOND_PORT (1 to 65535)\n", argv[0]);
    return 2;
  }
  char *model = read_file(argv[1]);
  if (!model) fail("cannot read the model file %s", argv[1]);
  pthread_mutex_init(&seen.lock, NULL);
  /* Deadlines on the monotonic clock: a clock change never stretches or cuts a wait. */
  pthread_condattr_t attributes;
  pthread_condattr_init(&attributes);
  pthread_condattr_setclock(&attributes, CLOCK_MONOTONIC);
  pthread_cond_init(&seen.changed, &attributes);
  pthread_condattr_destroy(&attributes);

  step("1. Start the GEMHost project");
  CorvaneWrapper *w = NULL;
  expect_ok(new_wrapper(&w), "new_wrapper");
  subscribe_to(w, TOOL "/configuration/connectionstatus", on_status);
  subscribe_to(w, TOOL "/configuration/connectionstatuscomment", on_status);
  subscribe_to(w, TOOL "/variables/#", on_variable);
  expect_ok(wrapper_start_main(w, "GEMHost"), "wrapper_start_main");
  say("started; the equipment's port comes from %s (activePort %ld)", SETTINGS_FILE, settings_int("activePort"));

  step("2. Wait for the connection status to reach OPERATIONAL (0)");
  if (!wait_for(operational_on, NULL)) fail("not OPERATIONAL within %d s", WAIT_SECONDS);
  say("OPERATIONAL");

  step("3. Read the start-up model, then install the demo's");
  char *initial = model_text(w);
  say("get_gem_model: %zu characters:\n%s", strlen(initial), initial);
  free_allocated_string(initial);
  expect_ok(set_gem_model(w, model), "set_gem_model");
  if (!topic_exists(w, EVENT_TOPIC)) fail("set_gem_model returned before the topic %s existed", EVENT_TOPIC);
  say("set_gem_model: installed, and its topics exist (%s ...);", EVENT_TOPIC);
  say("the host now defines, links and enables the model's report on the equipment");

  step("4. Event reports (S6F11) arrive as values under " TOOL "/variables/#");
  const int two = 2;
  if (!wait_for(events_at_least, &two)) fail("fewer than two event reports within %d s", WAIT_SECONDS);
  say("%d event reports so far", counter(&seen.events));

  step("5. Send a remote command by publishing JSON to " COMMAND_TOPIC);
  subscribe_to(w, COMMAND_STATUS_TOPIC, on_command_status);
  const int next_reply = counter(&seen.command_replies) + 1;
  say("S2F41 START with PPID RECIPE-B");
  expect_ok(publish_json(w, COMMAND_TOPIC, START_COMMAND), "publish_json");
  if (!wait_for(replies_at_least, &next_reply)) fail("no reply status within %d s", WAIT_SECONDS);
  pthread_mutex_lock(&seen.lock);
  const int64_t command_status = seen.command_status;
  pthread_mutex_unlock(&seen.lock);
  say("reply status %" PRId64 " (%s)", command_status, command_status == 0 ? "reply received" : "no reply");
  if (command_status != 0) fail("the remote command got no reply");

  step("6. Move the link by publishing the active port");
  char port_text[32];
  snprintf(port_text, sizeof port_text, "Port:%ld ", port);
  expect_ok(publish_int(w, TOOL "/configuration/activeport", port), "publish_int");
  if (!wait_for(operational_on, port_text)) {
    pthread_mutex_lock(&seen.lock);
    fail("not OPERATIONAL on port %ld within %d s; the last status was %" PRId64 " %s (%s)", port, WAIT_SECONDS,
         seen.status, state_name(seen.status), seen.comment);
  }
  const long saved = settings_int("activePort");
  say("OPERATIONAL on port %ld; %s now holds activePort %ld", port, SETTINGS_FILE, saved);
  if (saved != port) fail("the settings file holds activePort %ld, not %ld", saved, port);

  step("7. Read the model and replace it");
  char *current = model_text(w);
  say("get_gem_model: %zu characters", strlen(current));
  if (set_gem_model(w, "{\"vids\": 12.5}") == 0) fail("set_gem_model accepted a malformed model");
  char *after_rejection = model_text(w);
  if (strcmp(current, after_rejection) != 0) fail("a rejected model changed the model");
  say("a malformed model is refused and the model stays as it was");
  expect_ok(set_gem_model(w, current), "set_gem_model");
  char *replaced = model_text(w);
  if (strcmp(current, replaced) != 0) fail("the model read back differs from the one installed");
  say("set_gem_model with the text read back: installed, and read back unchanged");
  free_allocated_string(replaced);
  free_allocated_string(after_rejection);
  free_allocated_string(current);
  free(model);

  printf("\nAll steps passed.\n");
  leave(0);
}
