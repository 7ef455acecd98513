/* The topic family seen by an application: written in C against corvane.h only. */
#include <pthread.h>
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "corvane/corvane.h"
#include "../support/c_check.h"
#include "../support/c_capture.h"

/* Exercises the topic calls of the C interface against one shared wrapper, which main creates
   before any case runs. The cases run in a fixed order and lean on it: the failing typed reads and
   the null checks reuse topics that the first case published. Subscription cases pass record as
   the callback, look at what it stored in seen, and call forget_seen to free those values and
   start from index 0 again. Calls that print errors run between capture_begin and capture_end, and
   the captured text is compared afterwards. */
static CorvaneWrapper *wrapper;

/* What the recording callback saw. */
enum { kMaxSeen = 64 };
/* Each entry owns its value until forget_seen frees it. The topic is copied in, cut to 127
   characters plus the terminator. */
static struct {
  char topic[128];
  ValueObject *value;
  pthread_t thread;
} seen[kMaxSeen];
static int seen_count;
static pthread_mutex_t seen_mutex = PTHREAD_MUTEX_INITIALIZER;

/* The callback owns the value it is handed, so each path must either store it or free it. The lock
   is needed because the callback runs on whichever thread publishes. */
static void record(const char *topic, ValueObject *value) {
  pthread_mutex_lock(&seen_mutex);
  if (seen_count < kMaxSeen) {
    snprintf(seen[seen_count].topic, sizeof seen[seen_count].topic, "%s", topic);
    seen[seen_count].value = value;
    seen[seen_count].thread = pthread_self();
    ++seen_count;
  } else {
    /* With the table full nobody would free this value later, so it is released at once and not
       counted. */
    free_value_object(value);
  }
  pthread_mutex_unlock(&seen_mutex);
}

/* Only the first seen_count entries hold live values. Setting the count to 0 under the same lock
   keeps a freed value from being freed again by the next call. */
static void forget_seen(void) {
  pthread_mutex_lock(&seen_mutex);
  for (int i = 0; i < seen_count; ++i) free_value_object(seen[i].value);
  seen_count = 0;
  pthread_mutex_unlock(&seen_mutex);
}

static void reads_back_every_kind(void) {
  ValueObject *vo = NULL;
  CHECK_EQ_INT(publish_bool(wrapper, "kinds/bool", true), 0);
  /* get hands out an object that the caller must release with free_value_object, unlike the typed
     reads below, which return plain values. */
  CHECK_EQ_INT(get(wrapper, "kinds/bool", &vo), 0);
  CHECK_EQ_INT(get_value_type((Value *)vo), 4);
  CHECK(get_object_boolean_value(vo));
  CHECK_EQ_INT(get_quality(vo), 0);
  free_value_object(vo);
  CHECK(get_topic_bool(wrapper, "kinds/bool"));

  CHECK_EQ_INT(publish_int(wrapper, "kinds/int", -42), 0);
  CHECK_EQ_INT(get_topic_int(wrapper, "kinds/int"), -42);

  CHECK_EQ_INT(publish_float(wrapper, "kinds/float", 2.5), 0);
  CHECK(get_topic_float(wrapper, "kinds/float") == 2.5);

  CHECK_EQ_INT(publish_string(wrapper, "kinds/string", "h\xc3\xa9llo"), 0);
  char buffer[16];
  /* The result counts bytes with the terminator, not characters: the accented letter takes two
     bytes in UTF-8, so 1 + 2 + 3 = 6, plus 1 gives 7. */
  CHECK_EQ_INT(get_topic_string(wrapper, "kinds/string", buffer, sizeof buffer), 7);
  CHECK_EQ_STR(buffer, "h\xc3\xa9llo");

  /* The leading 0 shows that the length comes from the count and not from a terminator. */
  const uint8_t bytes[] = {0, 1, 255};
  CHECK_EQ_INT(publish_bytes(wrapper, "kinds/bytes", bytes, sizeof bytes), 0);
  uint8_t *out = NULL;
  size_t count = 0;
  CHECK(get_topic_bytes(wrapper, "kinds/bytes", &out, &count));
  CHECK_EQ_INT(count, 3);
  CHECK(out != NULL && memcmp(out, bytes, 3) == 0);
  /* The buffer belongs to the caller and goes back through free_binary together with its count. */
  free_binary(out, count);

  /* A null pointer is accepted when the length is 0 and publishes an empty value; with a length of
     3 the same pointer is refused in null_arguments_never_crash. */
  CHECK_EQ_INT(publish_bytes(wrapper, "kinds/nobytes", NULL, 0), 0);
  CHECK(get_topic_bytes(wrapper, "kinds/nobytes", &out, &count));
  CHECK_EQ_INT(count, 0);
  free_binary(out, count);

  CHECK_EQ_INT(publish_json(wrapper, "kinds/json", "{\"a\":1}"), 0);
  /* A JSON topic reads back as its text, here 7 characters plus the terminator. */
  CHECK_EQ_INT(get_topic_string(wrapper, "kinds/json", buffer, sizeof buffer), 8);
  CHECK_EQ_STR(buffer, "{\"a\":1}");
}

static void topics_are_trimmed_and_case_blind(void) {
  /* The trailing space and the capitals are dropped from the key, so all three spellings in this
     case reach one topic. */
  CHECK_EQ_INT(publish_int(wrapper, "Tool/Status ", 3), 0);
  CHECK_EQ_INT(get_topic_int(wrapper, "tool/status"), 3);
  CHECK(topic_exists(wrapper, "TOOL/STATUS"));
}

static void typed_reads_fail_softly(void) {
  char buffer[8] = "unset";
  Capture capture;
  CHECK_EQ_INT(publish_string(wrapper, "cap/text", "abc"), 0);
  /* Results go into locals and are checked after capture_end, so that only the library calls run
     while output is being captured. */
  capture_begin(&capture);
  /* Wrong kind: neutral result, buffer untouched, the value's debug form on stderr. */
  int64_t wrong_int = get_topic_int(wrapper, "kinds/float");
  /* The topic holds -42, so false here shows that a nonzero integer is not converted to true. */
  bool wrong_bool = get_topic_bool(wrapper, "kinds/int");
  double wrong_float = get_topic_float(wrapper, "kinds/int");
  /* Eight bytes would be enough for "-42", so the 0 comes from the kind of the value and not from
     the capacity. */
  size_t wrong_string = get_topic_string(wrapper, "kinds/int", buffer, sizeof buffer);
  /* Missing topic. */
  int64_t missing = get_topic_int(wrapper, "never/published");
  /* Capacity: text length is not enough. */
  size_t too_small = get_topic_string(wrapper, "cap/text", buffer, 3);
  capture_end(&capture);
  CHECK_EQ_INT(wrong_int, 0);
  CHECK(!wrong_bool);
  CHECK(wrong_float == 0.0);
  CHECK_EQ_INT(wrong_string, 0);
  CHECK_EQ_INT(missing, 0);
  CHECK_EQ_INT(too_small, 0);
  CHECK_EQ_STR(buffer, "unset");
  CHECK_EQ_STR(capture.out, "");
  /* The match stops before the time, which differs from run to run; the end of the line is checked
     separately below. */
  CHECK_CONTAINS(capture.err, "Topic value not an integer: ValueObject { value: Double(2.5), timestamp: ");
  CHECK_CONTAINS(capture.err, "Topic value not a boolean: ValueObject { value: Long(-42), timestamp: ");
  CHECK_CONTAINS(capture.err, "Topic value not a float: ValueObject { value: Long(-42), timestamp: ");
  CHECK_CONTAINS(capture.err, "Topic value not a string: ValueObject { value: Long(-42), timestamp: ");
  CHECK_CONTAINS(capture.err, ", quality: Good }\n");
  CHECK_CONTAINS(capture.err, "Error getting topic: NoSuchTopic\n");
  CHECK_CONTAINS(capture.err, "Output buffer too small for string\n");
  /* Text length + 1 is enough. */
  CHECK_EQ_INT(get_topic_string(wrapper, "cap/text", buffer, 4), 4);
  CHECK_EQ_STR(buffer, "abc");
}

static void missing_topics(void) {
  ValueObject *vo = (ValueObject *)&vo; /* a sentinel that must stay */
  Capture capture;
  capture_begin(&capture);
  TResult result = get(wrapper, "never/published", &vo);
  bool found = topic_exists(wrapper, "never/published");
  capture_end(&capture);
  /* A missing topic answers 4, while a null argument answers 1. */
  CHECK_EQ_INT(result, 4);
  CHECK(vo == (ValueObject *)&vo);
  CHECK(!found);
  CHECK_EQ_STR(capture.err, ""); /* a missing topic is no error for these two */
}

static void publish_value_takes_every_kind(void) {
  Value *five = long_value(5);
  ValueObject *element = new_value_object(five, 1000, 0);
  /* Freeing the value here, before the object is used, requires that new_value_object keeps
     nothing that points to it. array_value is held to the same rule when element is freed before
     the array is published. */
  free_value(five);
  ValueObject *items[] = {element};
  Value *array = array_value(items, 1);
  free_value_object(element);
  CHECK_EQ_INT(publish_value(wrapper, "pv/array", array), 0);
  char buffer[128];
  CHECK(get_topic_string(wrapper, "pv/array", buffer, sizeof buffer) > 0);
  /* An array has no typed read of its own in this test; as a string it comes back as JSON with
     kind, timestamp and quality of each element. */
  CHECK_EQ_STR(buffer, "[{\"value\":{\"Long\":5},\"timestamp\":1000,\"quality\":\"Good\"}]");

  /* publish_value takes over the value it is given, so none of the values passed to it in this
     case is freed here. */
  CHECK_EQ_INT(publish_value(wrapper, "pv/long", long_value(9)), 0);
  CHECK_EQ_INT(get_topic_int(wrapper, "pv/long"), 9);
  CHECK_EQ_INT(publish_value(wrapper, "pv/double", double_value(0.25)), 0);
  CHECK(get_topic_float(wrapper, "pv/double") == 0.25);
  CHECK_EQ_INT(publish_value(wrapper, "pv/bool", boolean_value(true)), 0);
  CHECK(get_topic_bool(wrapper, "pv/bool"));
  CHECK_EQ_INT(publish_value(wrapper, "pv/string", string_value("s")), 0);
  CHECK_EQ_INT(get_topic_string(wrapper, "pv/string", buffer, sizeof buffer), 2);
  const uint8_t byte = 7;
  CHECK_EQ_INT(publish_value(wrapper, "pv/binary", binary_value(&byte, 1)), 0);
  uint8_t *out = NULL;
  size_t count = 0;
  CHECK(get_topic_bytes(wrapper, "pv/binary", &out, &count) && count == 1 && out[0] == 7);
  free_binary(out, count);
}

static void subscription_delivers_current_then_published_values(void) {
  forget_seen();
  CHECK_EQ_INT(publish_int(wrapper, "sub/a", 1), 0);
  uint8_t handle[16];
  /* The pattern is case-blind like the topics: "SUB/+" finds "sub/a", and the callback receives
     the lower-case name. */
  CHECK_EQ_INT(subscribe(wrapper, "SUB/+", record, handle), 0);
  /* The current value arrives before subscribe returns, on this thread. */
  CHECK_EQ_INT(seen_count, 1);
  CHECK_EQ_STR(seen[0].topic, "sub/a");
  CHECK(pthread_equal(seen[0].thread, pthread_self()));
  CHECK_EQ_INT(get_object_long_value(seen[0].value), 1);

  /* A publish reaches the callback before it returns; a deeper level does not match "+". */
  CHECK_EQ_INT(publish_string(wrapper, "sub/b", "x"), 0);
  CHECK_EQ_INT(publish_string(wrapper, "sub/b/c", "y"), 0);
  /* Two entries: the current value of sub/a and the publish to sub/b. A third would mean that
     sub/b/c had matched. */
  CHECK_EQ_INT(seen_count, 2);
  CHECK_EQ_STR(seen[1].topic, "sub/b");

  CHECK_EQ_INT(unsubscribe(wrapper, handle), 0);
  CHECK_EQ_INT(publish_string(wrapper, "sub/b", "z"), 0);
  CHECK_EQ_INT(seen_count, 2);
  /* A handle works once; a second unsubscribe is answered like a handle that was never given out. */
  CHECK_EQ_INT(unsubscribe(wrapper, handle), 1);
  forget_seen();
}

static void *publish_from_thread(void *arg) {
  (void)arg;
  publish_int(wrapper, "thread/value", 5);
  return NULL;
}

static void callbacks_run_on_the_publishing_thread(void) {
  forget_seen();
  uint8_t handle[16];
  CHECK_EQ_INT(subscribe(wrapper, "thread/#", record, handle), 0);
  pthread_t thread;
  pthread_create(&thread, NULL, publish_from_thread, NULL);
  /* After the join the callback has finished, so seen can be read below without the lock. */
  pthread_join(thread, NULL);
  /* No topic under "thread/" existed at subscribe time, so the single entry must come from the
     other thread's publish. */
  CHECK_EQ_INT(seen_count, 1);
  CHECK(pthread_equal(seen[0].thread, thread));
  CHECK_EQ_INT(unsubscribe(wrapper, handle), 0);
  forget_seen();
}

/* A callback that uses its instance while a publish of the same instance is in progress. */
static int reentrant_calls;
static void reentrant(const char *topic, ValueObject *value) {
  (void)topic;
  free_value_object(value);
  /* Only the first call goes on. Its own publish to reentry/echo matches "reentry/#" and calls
     back in here, which would recurse without end if this did not return. */
  if (reentrant_calls++ > 0) return;
  ValueObject *vo = NULL;
  if (get(wrapper, "reentry/source", &vo) == 0) free_value_object(vo);
  publish_int(wrapper, "reentry/echo", 1);
  uint8_t handle[16];
  subscribe(wrapper, "reentry/other", reentrant, handle);
}

static void callbacks_may_call_their_instance(void) {
  uint8_t handle[16];
  CHECK_EQ_INT(subscribe(wrapper, "reentry/#", reentrant, handle), 0);
  CHECK_EQ_INT(publish_int(wrapper, "reentry/source", 1), 0);
  CHECK_EQ_INT(get_topic_int(wrapper, "reentry/echo"), 1);
  /* One call for reentry/source and a nested one for reentry/echo. An engine that held a
     non-recursive lock during callbacks would hang before reaching this line. */
  CHECK(reentrant_calls >= 2);
}

/* Nothing in the engine takes trigger or alarm topics here: both calls say so on standard
 * error, naming the topic (which follows the project prefix), answer 4 and publish nothing. */
static void unreceived_triggers_and_alarms_are_refused(void) {
  Capture capture;
  capture_begin(&capture);
  const TResult triggered = trigger(wrapper, "Lot_Start", "{}");
  const TResult alarmed = corvane_alarm(wrapper, "Door", true);
  /* No such project is deployed: 7, and the name still sets the prefix. */
  const TResult unknown = wrapper_start_main(wrapper, "NoSuchTool");
  const TResult prefixed = trigger(wrapper, "Lot_Start", "{\"a\":1}");
  const TResult prefixed_alarm = corvane_alarm(wrapper, "Door", false);
  capture_end(&capture);
  CHECK_EQ_INT(triggered, 4);
  CHECK_EQ_INT(alarmed, 4);
  CHECK_EQ_INT(unknown, 7);
  CHECK_EQ_INT(prefixed, 4);
  CHECK_EQ_INT(prefixed_alarm, 4);
  /* The whole text is compared, so wrapper_start_main must print nothing for the unknown project.
     Names appear in lower case, and before that call the prefix is empty, which leaves the topic
     starting with a slash. */
  CHECK_EQ_STR(capture.err,
               "trigger: triggering collection event \"lot_start\" is not supported here: nothing in the running "
               "project takes \"/ceids/lot_start/trigger\"\n"
               "corvane_alarm: setting alarm \"door\" is not supported here: nothing in the running project takes "
               "\"/alids/door/set\"\n"
               "trigger: triggering collection event \"lot_start\" is not supported here: nothing in the running "
               "project takes \"nosuchtool/ceids/lot_start/trigger\"\n"
               "corvane_alarm: setting alarm \"door\" is not supported here: nothing in the running project takes "
               "\"nosuchtool/alids/door/set\"\n");
  CHECK(!topic_exists(wrapper, "/ceids/lot_start/trigger"));
  CHECK(!topic_exists(wrapper, "/alids/door/set"));
  CHECK(!topic_exists(wrapper, "nosuchtool/ceids/lot_start/trigger"));
  CHECK(!topic_exists(wrapper, "nosuchtool/alids/door/set"));
}

static void model_calls_need_a_running_project(void) {
  /* A literal marks the pointer: a refused call must leave it as it was, and there is nothing to
     free. */
  char *json = (char *)"sentinel";
  CHECK_EQ_INT(get_gem_model(wrapper, &json), 5);
  CHECK_EQ_STR(json, "sentinel");
  CHECK_EQ_INT(set_gem_model(wrapper, "{}"), 5);
  CHECK_EQ_INT(characterize(wrapper, &json), 5);
  CHECK_EQ_STR(json, "sentinel");
}

static void null_arguments_never_crash(void) {
  uint8_t handle[16] = {0};
  ValueObject *vo = NULL;
  CHECK_EQ_INT(subscribe(NULL, "a", record, handle), 1);
  CHECK_EQ_INT(subscribe(wrapper, NULL, record, handle), 1);
  CHECK_EQ_INT(subscribe(wrapper, "a", NULL, handle), 1);
  CHECK_EQ_INT(subscribe(wrapper, "a", record, NULL), 1);
  CHECK_EQ_INT(unsubscribe(wrapper, NULL), 1);
  CHECK_EQ_INT(unsubscribe(wrapper, handle), 1); /* never handed out */
  CHECK_EQ_INT(get(NULL, "a", &vo), 1);
  CHECK_EQ_INT(get(wrapper, "a", NULL), 1);
  CHECK(!topic_exists(NULL, "a"));
  CHECK_EQ_INT(get_topic_string(wrapper, "a", NULL, 4), 0);
  CHECK_EQ_INT(get_topic_int(wrapper, NULL), 0);
  /* This topic was published by the first case, so the refusal is due to the null outputs and not
     to a missing topic. */
  CHECK(!get_topic_bytes(wrapper, "kinds/bytes", NULL, NULL));
  CHECK_EQ_INT(publish_string(wrapper, "a", NULL), 1);
  CHECK_EQ_INT(publish_bytes(wrapper, "a", NULL, 3), 1);
  CHECK_EQ_INT(publish_json(wrapper, NULL, "{}"), 1);
  CHECK_EQ_INT(publish_value(wrapper, "a", NULL), 1);
  CHECK_EQ_INT(publish_value(NULL, "a", long_value(1)), 1); /* still frees the value */
  CHECK_EQ_INT(trigger(wrapper, NULL, "x"), 1);
  CHECK_EQ_INT(corvane_alarm(NULL, "a", true), 1);
  CHECK_EQ_INT(wrapper_start_main(NULL, "GEMHost"), 1);
  CHECK_EQ_INT(get_gem_model(wrapper, NULL), 1);
  CHECK_EQ_INT(set_gem_model(wrapper, NULL), 1);
}

int main(void) {
  CHECK_EQ_INT(new_wrapper(&wrapper), 0);
  /* Every case needs the wrapper, so without one the run ends here as failed. */
  if (wrapper == NULL) return 1;
  reads_back_every_kind();
  topics_are_trimmed_and_case_blind();
  typed_reads_fail_softly();
  missing_topics();
  publish_value_takes_every_kind();
  subscription_delivers_current_then_published_values();
  callbacks_run_on_the_publishing_thread();
  callbacks_may_call_their_instance();
  model_calls_need_a_running_project();
  null_arguments_never_crash();
  /* Runs last because its wrapper_start_main call changes the prefix for the shared wrapper, and
     its first messages expect that no prefix is set yet. */
  unreceived_triggers_and_alarms_are_refused();
  forget_seen();
  return CHECK_RESULT();
}
