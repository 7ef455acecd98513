/* A first look at the library from an application's side: one instance, a subscription to
 * every topic, a value of every kind published and read back through every typed read. Uses
 * only corvane.h. */
#include <inttypes.h>
#include <stdio.h>
#include <stdlib.h>

#include "corvane/corvane.h"

/* Kinds index the table from 0, so 0 gives String and 5 Double; 6 and above give "?" instead of
   reading past its end. */
static const char *kind_name(uint8_t kind) {
  static const char *const names[] = {"String", "Long", "Array", "Binary", "Boolean", "Double"};
  return kind < 6 ? names[kind] : "?";
}

/* Prints every delivery; runs on the publishing thread, here the main thread. */
static void on_value(const char *topic, ValueObject *value) {
  printf("  callback  %-22s %-7s quality %s\n", topic, kind_name(get_value_type((const Value *)value)),
         get_quality(value) == 0 ? "Good" : "Bad");
  /* The callback owns the value it is handed and frees it once printed, so nothing may keep the
     pointer. */
  free_value_object(value);
}

/* For calls that return 0 on success; any other result ends the demo with exit status 1. */
static void expect_ok(TResult result, const char *what) {
  if (result != 0) {
    fprintf(stderr, "%s failed with %d\n", what, (int)result);
    exit(1);
  }
}

int main(void) {
  CorvaneWrapper *w = NULL;
  expect_ok(new_wrapper(&w), "new_wrapper");

  uint8_t handle[16];
  /* Subscribed before the first publish, so that the callback is in place for each of them;
     unsubscribe needs this same handle at the end. */
  expect_ok(subscribe(w, "#", on_value, handle), "subscribe");
  printf("subscribed to \"#\"; publishing one value of every kind:\n");

  const uint8_t bytes[] = {0x01, 0x02, 0xff};
  expect_ok(publish_string(w, "demo/text", "hello, equipment"), "publish_string");
  expect_ok(publish_int(w, "demo/count", 42), "publish_int");
  expect_ok(publish_float(w, "demo/temperature", 21.5), "publish_float");
  expect_ok(publish_bool(w, "demo/door_open", true), "publish_bool");
  expect_ok(publish_bytes(w, "demo/raw", bytes, sizeof bytes), "publish_bytes");
  expect_ok(publish_json(w, "demo/json", "{\"lot\":\"A1\"}"), "publish_json");
  Value *first = long_value(7);
  ValueObject *element = new_value_object(first, 1000, 0);
  /* The element is still used after this, so the demo relies on new_value_object not holding on to
     first. */
  free_value(first);
  ValueObject *elements[] = {element};
  expect_ok(publish_value(w, "demo/array", array_value(elements, 1)), "publish_value");
  free_value_object(element);
  expect_ok(trigger(w, "LotStart", "{}"), "trigger");
  expect_ok(corvane_alarm(w, "DoorAlarm", true), "corvane_alarm");

  printf("reading them back:\n");
  char text[128];
  /* The later string reads reuse text, so each result is printed before the next read overwrites
     it. */
  get_topic_string(w, "demo/text", text, sizeof text);
  printf("  get_topic_string demo/text        -> \"%s\"\n", text);
  printf("  get_topic_int    demo/count       -> %" PRId64 "\n", get_topic_int(w, "demo/count"));
  printf("  get_topic_float  demo/temperature -> %.1f\n", get_topic_float(w, "demo/temperature"));
  printf("  get_topic_bool   demo/door_open   -> %s\n", get_topic_bool(w, "demo/door_open") ? "true" : "false");
  uint8_t *raw = NULL;
  size_t count = 0;
  /* raw and count are used only when the read succeeds; the buffer is then the caller's, given
     back with its count. */
  if (get_topic_bytes(w, "demo/raw", &raw, &count)) {
    printf("  get_topic_bytes  demo/raw         -> %zu bytes:", count);
    for (size_t i = 0; i < count; ++i) printf(" 0x%02x", raw[i]);
    printf("\n");
    free_binary(raw, count);
  }
  get_topic_string(w, "demo/json", text, sizeof text);
  printf("  get_topic_string demo/json        -> %s\n", text);
  get_topic_string(w, "demo/array", text, sizeof text);
  printf("  get_topic_string demo/array       -> %s\n", text);
  ValueObject *vo = NULL;
  /* The alarm set above as DoorAlarm is read under a lower-case topic; on 0 the caller holds a
     value it must free. */
  if (get(w, "/alids/dooralarm/set", &vo) == 0) {
    printf("  get              /alids/dooralarm/set -> %s, timestamp %" PRId64 "\n",
           get_object_boolean_value(vo) ? "true" : "false", get_timestamp(vo));
    free_value_object(vo);
  }
  printf("  topic_exists     demo/missing     -> %s\n", topic_exists(w, "demo/missing") ? "true" : "false");
  char *model = NULL;
  /* Printed rather than passed to expect_ok, since a non-zero result there would end the demo
     before unsubscribe. */
  printf("  get_gem_model before a project start -> %d (no project running)\n", (int)get_gem_model(w, &model));

  expect_ok(unsubscribe(w, handle), "unsubscribe");
  printf("unsubscribed; done.\n");
  return 0;
}
