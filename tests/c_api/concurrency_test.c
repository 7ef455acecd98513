/* Several application threads using one instance at once: publishers, readers, and threads that
 * subscribe and unsubscribe, with callbacks that call back into the instance. Written in C
 * against corvane.h only; run under ThreadSanitizer by the tsan preset. */
#include <pthread.h>
#include <stdatomic.h>
#include <stdio.h>

#include "corvane/corvane.h"
#include "../support/c_check.h"

enum { kRounds = 300, kPublishers = 4, kSubscribers = 2 };

static CorvaneWrapper *wrapper;
static atomic_int deliveries;

static void reenter(const char *topic, ValueObject *value) {
  (void)topic;
  atomic_fetch_add(&deliveries, 1);
  /* A callback may use its instance: this runs on a publisher's thread. */
  get_topic_int(wrapper, "load/0");
  free_value_object(value);
}

static void *publisher(void *arg) {
  char topic[32];
  snprintf(topic, sizeof topic, "load/%d", (int)(long)arg);
  for (int i = 0; i < kRounds; ++i) {
    publish_int(wrapper, topic, i);
    ValueObject *vo = NULL;
    if (get(wrapper, topic, &vo) == 0) free_value_object(vo);
  }
  return NULL;
}

static void *subscriber(void *arg) {
  (void)arg;
  for (int i = 0; i < kRounds / 10; ++i) {
    uint8_t handle[16];
    if (subscribe(wrapper, "load/+", reenter, handle) == 0) unsubscribe(wrapper, handle);
  }
  return NULL;
}

int main(void) {
  CHECK_EQ_INT(new_wrapper(&wrapper), 0);
  if (wrapper == NULL) return 1;
  CHECK_EQ_INT(publish_int(wrapper, "load/0", 0), 0);
  uint8_t steady[16];
  CHECK_EQ_INT(subscribe(wrapper, "load/#", reenter, steady), 0);

  pthread_t threads[kPublishers + kSubscribers];
  for (long i = 0; i < kPublishers; ++i) pthread_create(&threads[i], NULL, publisher, (void *)i);
  for (long i = 0; i < kSubscribers; ++i) pthread_create(&threads[kPublishers + i], NULL, subscriber, NULL);
  for (int i = 0; i < kPublishers + kSubscribers; ++i) pthread_join(threads[i], NULL);

  /* The steady subscription saw every publish (and its current value at subscribe). */
  CHECK(atomic_load(&deliveries) >= kPublishers * kRounds + 1);
  CHECK_EQ_INT(unsubscribe(wrapper, steady), 0);
  return CHECK_RESULT();
}
