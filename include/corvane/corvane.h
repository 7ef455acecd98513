/*
 * Corvane: the C interface of a GEM host library. An application creates one instance, starts
 * the deployed project ("GEMHost") and then sees the equipment as topics: it subscribes with
 * callbacks, reads the last value of a topic, and publishes values to send messages, change
 * settings, trigger events and set alarms.
 *
 * Ownership: every record, text or byte buffer a function returns belongs to the caller, who
 * releases it with the matching free function named in its comment. Arguments are copied
 * unless the comment says the function takes ownership.
 *
 * Threads: every function may be called from any thread. Callbacks run on the thread that
 * published the value (an engine thread for values from the equipment, the caller's own thread
 * for its own publishes and for current values delivered inside subscribe); no library lock is
 * held while a callback runs, so a callback may call any function of this interface.
 *
 * Results: 0 success; 1 a null argument (or unknown handle); 4 no such topic (also: nothing in
 * the running project takes the trigger or alarm); 5 no project running; 6 instance creation
 * failed; 7 unknown project; 8 internal failure, described on standard error; 9 the
 * application's own input refused (a malformed model, a value a setting does not take), with
 * the reason on standard error and nothing changed. Functions returning a plain value return
 * 0, false or NULL on failure.
 *
 * Publishes: a value written to a topic that feeds a setting (for example
 * "gemhost/configuration/activeport") is checked against the setting's range first; a value
 * out of range is refused with 9 and a line on standard error, and nothing is stored.
 */
#ifndef CORVANE_CORVANE_H
#define CORVANE_CORVANE_H

#include <stdbool.h>
#include <stddef.h>
#include <stdint.h>

#if defined(_WIN32)
#if defined(CORVANE_BUILDING)
#define CORVANE_API __declspec(dllexport)
#else
#define CORVANE_API __declspec(dllimport)
#endif
#else
#define CORVANE_API __attribute__((visibility("default")))
#endif

#ifdef __cplusplus
extern "C" {
#endif

typedef int32_t TResult;        /* 0 success, 1..7 the failure kinds, 8 internal failure, 9 input refused */
typedef struct CorvaneWrapper CorvaneWrapper;
typedef struct Value Value;
typedef struct ValueObject ValueObject;
/* Receives one topic value; the callback owns `value` and frees it with free_value_object.
 * `topic` is valid during the call only. Runs on the publishing thread and may block it. */
typedef void (*TopicCallback)(const char *topic, ValueObject *value);

/* --- Instances and projects ------------------------------------------------------------ */

/* Creates the process's instance and starts the engine; on 0 *out holds it (never freed);
 * 6 on any failure (a second instance in one process included), *out unchanged. */
CORVANE_API TResult new_wrapper(CorvaneWrapper **out);
/* As new_wrapper with `classpath` (UTF-8, ":"-separated resource directories) in place of the
 * default; 6 when it is not valid UTF-8 or creation fails, *out unchanged. */
CORVANE_API TResult new_wrapper_with_classpath(const char *classpath, CorvaneWrapper **out);
/* Starts the deployed project `project` (for example "GEMHost"); 7 when no such project is
 * deployed (its name is still stored and sets the topic prefix), 8 when its start fails. A
 * project starts once per instance: a later call, once one was started, changes nothing and
 * answers 8 with a line on standard error. */
CORVANE_API TResult wrapper_start_main(CorvaneWrapper *w, const char *project);

/* --- Values and value objects ---------------------------------------------------------- */

/* New String value holding a copy of the UTF-8 text; free_value. NULL for a NULL text or one
 * that is not valid UTF-8 (an internal failure, described on standard error). */
CORVANE_API Value *string_value(const char *text);
/* New Long value; free_value. */
CORVANE_API Value *long_value(int64_t v);
/* New Double value; free_value. */
CORVANE_API Value *double_value(double v);
/* New Boolean value; free_value. */
CORVANE_API Value *boolean_value(bool v);
/* New Binary value holding a copy of `count` bytes (none when count is 0); free_value. */
CORVANE_API Value *binary_value(const uint8_t *bytes, size_t count);
/* New Array value holding deep copies of the `count` value objects, in order; the caller keeps
 * and frees the originals; free_value. NULL when `items` is NULL and count is not 0, or when
 * one of the items is NULL. */
CORVANE_API Value *array_value(ValueObject *const *items, size_t count);
/* Deep copy of a value; free_value. NULL for NULL. */
CORVANE_API Value *clone_value(const Value *v);
/* New value object holding a deep copy of `v` with the timestamp (ms since 1970 UTC) and
 * quality (0 good, 1 bad) as given; free_value_object. NULL for NULL. */
CORVANE_API ValueObject *new_value_object(const Value *v, int64_t timestamp, int32_t quality);
/* Deep copy of a value object; free_value_object. NULL for NULL. */
CORVANE_API ValueObject *clone_value_object(const ValueObject *vo);
/* New deep copy of the value object's value; free_value. NULL for NULL. */
CORVANE_API Value *get_value(const ValueObject *vo);
/* The value object's timestamp in ms since 1970 UTC; 0 for NULL. */
CORVANE_API int64_t get_timestamp(const ValueObject *vo);
/* The value object's quality (0 good, 1 bad); 0 for NULL. */
CORVANE_API int32_t get_quality(const ValueObject *vo);
/* The kind code: 0 String, 1 Long, 2 Array, 3 Binary, 4 Boolean, 5 Double; 0 for NULL. */
CORVANE_API uint8_t get_value_type(const Value *v);
/* New NUL-terminated copy of a String value's text; free_allocated_string. NULL for another
 * kind (quietly: asking is no error), and, with a line on standard error, for a text holding a
 * NUL. The typed reads below answer another kind quietly too. */
CORVANE_API char *get_string_value(const Value *v);
/* A Long value's integer; 0 for another kind. */
CORVANE_API int64_t get_long_value(const Value *v);
/* A Double value's number; 0.0 for another kind. */
CORVANE_API double get_double_value(const Value *v);
/* A Boolean value's flag; false for another kind. */
CORVANE_API bool get_boolean_value(const Value *v);
/* New buffer holding a copy of a Binary value's bytes (get_binary_length tells how many);
 * free_binary. NULL for another kind. */
CORVANE_API uint8_t *get_binary_value(const Value *v);
/* A Binary value's byte count; 0 for another kind. */
CORVANE_API size_t get_binary_length(const Value *v);
/* An Array value's element count; 0 for another kind. */
CORVANE_API size_t get_array_length(const Value *v);
/* New deep copy of element `index` of an Array value; free_value_object. NULL for another
 * kind, and, with a line on standard error, for an index out of range. */
CORVANE_API ValueObject *get_array_element(const Value *v, size_t index);
/* get_string_value of the value object's value. */
CORVANE_API char *get_object_string_value(const ValueObject *vo);
/* get_long_value of the value object's value. */
CORVANE_API int64_t get_object_long_value(const ValueObject *vo);
/* get_double_value of the value object's value. */
CORVANE_API double get_object_double_value(const ValueObject *vo);
/* get_boolean_value of the value object's value. */
CORVANE_API bool get_object_boolean_value(const ValueObject *vo);
/* get_binary_value of the value object's value; its length is get_binary_length(get_value()). */
CORVANE_API uint8_t *get_object_binary_value(const ValueObject *vo);
/* get_array_length of the value object's value. */
CORVANE_API size_t get_object_array_length(const ValueObject *vo);
/* get_array_element of the value object's value. */
CORVANE_API ValueObject *get_object_array_element(const ValueObject *vo, size_t index);
/* Releases a value and everything it holds; accepts NULL. Same as free_value_object. */
CORVANE_API void free_value(Value *v);
/* Releases a value object and everything it holds; accepts NULL. Same as free_value. */
CORVANE_API void free_value_object(ValueObject *vo);
/* Releases nothing: no function of this interface returns an array of value-object records,
 * so there is nothing this could safely free; kept for compatibility. */
CORVANE_API void free_value_object_array(ValueObject *items, size_t count);
/* Releases a text returned by this interface; accepts NULL. */
CORVANE_API void free_allocated_string(char *text);
/* Releases a byte buffer returned by this interface with its length; accepts NULL. */
CORVANE_API void free_binary(uint8_t *bytes, size_t count);

/* --- Topics ---------------------------------------------------------------------------- */

/* Subscribes `cb` to a pattern ("+" one level, "#" the rest, case ignored) and writes its
 * 16-byte handle; current matching values reach `cb` before this returns. 1 for NULLs. */
CORVANE_API TResult subscribe(CorvaneWrapper *w, const char *pattern, TopicCallback cb, uint8_t handle_out[16]);
/* Ends the subscription of `handle`; 1 for NULLs or a handle that is not subscribed. */
CORVANE_API TResult unsubscribe(CorvaneWrapper *w, const uint8_t handle[16]);
/* Reads a topic's last value into *out (free_value_object); 4 when the topic does not exist,
 * *out unchanged on failure. */
CORVANE_API TResult get(CorvaneWrapper *w, const char *topic, ValueObject **out);
/* Whether the topic holds a value; false for NULLs. */
CORVANE_API bool topic_exists(CorvaneWrapper *w, const char *topic);
/* Copies a String topic's text and a NUL into `buffer`; returns the bytes written including the
 * NUL, or 0 (with a line on standard error) when missing, not a String or too long. */
CORVANE_API size_t get_topic_string(CorvaneWrapper *w, const char *topic, char *buffer, size_t capacity);
/* A Long topic's integer; 0, with a line on standard error, when missing or not a Long. */
CORVANE_API int64_t get_topic_int(CorvaneWrapper *w, const char *topic);
/* A Boolean topic's flag; false, with a line on standard error, when missing or not a Boolean. */
CORVANE_API bool get_topic_bool(CorvaneWrapper *w, const char *topic);
/* A Double topic's number; 0.0, with a line on standard error, when missing or not a Double. */
CORVANE_API double get_topic_float(CorvaneWrapper *w, const char *topic);
/* Stores a new copy of a Binary topic's bytes (free_binary) and their count; false, outputs
 * unchanged and a line on standard error, when missing or not Binary. */
CORVANE_API bool get_topic_bytes(CorvaneWrapper *w, const char *topic, uint8_t **bytes_out, size_t *count_out);
/* Publishes a boolean to a topic. */
CORVANE_API TResult publish_bool(CorvaneWrapper *w, const char *topic, bool v);
/* Publishes a 64-bit integer to a topic. */
CORVANE_API TResult publish_int(CorvaneWrapper *w, const char *topic, int64_t v);
/* Publishes a double to a topic. */
CORVANE_API TResult publish_float(CorvaneWrapper *w, const char *topic, double v);
/* Publishes a UTF-8 text to a topic. */
CORVANE_API TResult publish_string(CorvaneWrapper *w, const char *topic, const char *text);
/* Publishes a copy of `count` bytes to a topic; `bytes` may be NULL when count is 0. */
CORVANE_API TResult publish_bytes(CorvaneWrapper *w, const char *topic, const uint8_t *bytes, size_t count);
/* Publishes a JSON text to a topic, marked as JSON; the text is passed on unchecked. */
CORVANE_API TResult publish_json(CorvaneWrapper *w, const char *topic, const char *json);
/* Publishes a value by its kind (an Array as the JSON text of its elements); takes ownership
 * of `v` and frees it whatever the result. */
CORVANE_API TResult publish_value(CorvaneWrapper *w, const char *topic, Value *v);
/* Triggers the collection event `key` with a payload text, via "{prefix}/ceids/{key}/trigger";
 * 4, with a line on standard error and nothing published, when nothing in the running project
 * takes that topic (the GEMHost project, a host, has no events of its own to trigger). */
CORVANE_API TResult trigger(CorvaneWrapper *w, const char *key, const char *payload);
/* Sets or clears the alarm `key`, via "{prefix}/alids/{key}/set"; 4, with a line on standard
 * error and nothing published, when nothing in the running project takes that topic (as for
 * every alarm of the GEMHost project, whose alarms are the equipment's). */
CORVANE_API TResult corvane_alarm(CorvaneWrapper *w, const char *key, bool set);

/* --- GEM model and characterization ------------------------------------------------------ */

/* Writes the GEM host model as JSON into *json_out (free_allocated_string); 5 when no project
 * runs, *json_out unchanged on failure. */
CORVANE_API TResult get_gem_model(CorvaneWrapper *w, char **json_out);
/* Replaces the GEM host model from JSON; 5 when no project runs, 9 when the text is rejected
 * (the reason on standard error; the current model then stays). */
CORVANE_API TResult set_gem_model(CorvaneWrapper *w, const char *json);
/* Queries the equipment for its model and writes its JSON into *json_out
 * (free_allocated_string); 5 when no project runs, *json_out unchanged on failure. */
CORVANE_API TResult characterize(CorvaneWrapper *w, char **json_out);

#ifdef __cplusplus
}
#endif

#endif /* CORVANE_CORVANE_H */
