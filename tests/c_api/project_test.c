/* The GEMHost project as an application starts it, with no equipment listening: what it prints,
 * that it starts once, that its settings refuse values out of range at the publish, and that
 * triggers and alarms, which nothing in a host takes, say so. Written in C against corvane.h
 * only; CTest runs it in a working directory of its own (log.txt and the settings file land
 * there). */
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "corvane/corvane.h"
#include "../support/c_check.h"
#include "../support/c_capture.h"

static CorvaneWrapper *wrapper;

/* The whole of a text file, or an empty text; the caller frees it. */
static char *read_all(const char *path) {
  FILE *file = fopen(path, "rb");
  char *content = calloc(1, 1);
  if (file == NULL) return content;
  size_t size = 0;
  char chunk[4096];
  for (size_t n; (n = fread(chunk, 1, sizeof chunk, file)) > 0; size += n) {
    content = realloc(content, size + n + 1);
    memcpy(content + size, chunk, n);
    content[size + n] = '\0';
  }
  fclose(file);
  return content;
}

static void the_start_prints_only_its_named_lines(void) {
  Capture capture;
  capture_begin(&capture);
  const TResult created = new_wrapper(&wrapper);
  const TResult started = created == 0 ? wrapper_start_main(wrapper, "GEMHost") : -1;
  capture_end(&capture);
  CHECK_EQ_INT(created, 0);
  CHECK_EQ_INT(started, 0);
  const char *second_line = strchr(capture.out, '\n');
  CHECK(strncmp(capture.out, "Classpath: ", strlen("Classpath: ")) == 0);
  CHECK(second_line != NULL);
  if (second_line != NULL) {
    CHECK_EQ_STR(second_line + 1, "Started GEMHost connecting to localhost on port 5010 with device id 1\n");
  }
}

static void a_second_start_changes_nothing(void) {
  Capture capture;
  capture_begin(&capture);
  const TResult again = wrapper_start_main(wrapper, "GEMHost");
  capture_end(&capture);
  CHECK_EQ_INT(again, 8);
  CHECK_EQ_STR(capture.out, "");
  CHECK_EQ_STR(capture.err,
               "Internal error: Project \"GEMHost\" not started: project \"GEMHost\" runs on this instance "
               "already, and a project starts once\n");
  char *log = read_all("log.txt");
  CHECK_NOT_CONTAINS(log, "Duplicate Name");
  free(log);
}

static void settings_out_of_range_are_refused_at_the_publish(void) {
  char *file_before = read_all("GEMHostProperties.xml");
  CHECK_CONTAINS(file_before, "<int>5010</int>");
  Capture capture;
  capture_begin(&capture);
  const TResult results[] = {
      /* 0 would be a serial line's index; one past the highest TCP port names nothing. */
      publish_int(wrapper, "gemhost/configuration/activeport", 65536),
      publish_int(wrapper, "gemhost/configuration/activeport", -1),
      publish_int(wrapper, "gemhost/configuration/activeport", 4294967297LL),
      publish_int(wrapper, "gemhost/configuration/deviceid", -1),
      publish_string(wrapper, "gemhost/configuration/equipmenthostname", ""),
  };
  capture_end(&capture);
  for (size_t i = 0; i < sizeof results / sizeof results[0]; ++i) CHECK_EQ_INT(results[i], 9);
  CHECK_CONTAINS(capture.err,
                 "publish_int: \"gemhost/configuration/activeport\" refused the value: ActivePort 4294967297 is "
                 "out of range");
  CHECK_CONTAINS(capture.err, "publish_int: \"gemhost/configuration/deviceid\" refused the value: DeviceId -1");
  CHECK_CONTAINS(capture.err,
                 "publish_string: \"gemhost/configuration/equipmenthostname\" refused the value: "
                 "EquipmentHostName \"\" is out of range");
  /* Refused before anything was stored or written. */
  char *file_after = read_all("GEMHostProperties.xml");
  CHECK_EQ_STR(file_after, file_before);
  free(file_after);
  free(file_before);
}

static void triggers_and_alarms_nothing_takes_are_refused(void) {
  Capture capture;
  capture_begin(&capture);
  const TResult triggered = trigger(wrapper, "ProcessStart", "{}");
  const TResult alarmed = corvane_alarm(wrapper, "DoorOpen", true);
  capture_end(&capture);
  CHECK_EQ_INT(triggered, 4);
  CHECK_EQ_INT(alarmed, 4);
  CHECK_EQ_STR(capture.err,
               "trigger: triggering collection event \"processstart\" is not supported here: nothing in the "
               "running project takes \"gemhost/ceids/processstart/trigger\"\n"
               "corvane_alarm: setting alarm \"dooropen\" is not supported here: nothing in the running project "
               "takes \"gemhost/alids/dooropen/set\"\n");
  CHECK(!topic_exists(wrapper, "gemhost/ceids/processstart/trigger"));
}

int main(void) {
  /* What an earlier run left must not stand in for this one's files. */
  remove("GEMHostProperties.xml");
  remove("log.txt");
  the_start_prints_only_its_named_lines();
  if (wrapper == NULL) return 1;
  a_second_start_changes_nothing();
  settings_out_of_range_are_refused_at_the_publish();
  triggers_and_alarms_nothing_takes_are_refused();
  return CHECK_RESULT();
}
