/* Values and value objects as an application written in C sees them: made, read, copied and
 * released through corvane.h alone. Run under AddressSanitizer, a leak or double release of
 * any record fails the program as surely as a failed check. */
#include <stdint.h>

#include "corvane/corvane.h"
#include "tests/support/c_capture.h"
#include "tests/support/c_check.h"

/* Each maker returns a value that its block releases with free_value before the next one starts.
   The kind codes a C caller depends on are pinned as plain numbers: 0 for a string, 1 for a long,
   2 for an array, 3 for a binary, 4 for a boolean and 5 for a double. Renumbering them breaks this
   test. */
static void makers_give_their_kind_and_payload(void) {
  Value *number = long_value(7);
  CHECK_EQ_INT(get_value_type(number), 1);
  CHECK_EQ_INT(get_long_value(number), 7);
  free_value(number);

  /* The smallest 64-bit integer has no positive counterpart, so a path that narrows or negates the
     payload would show here while 7 would still pass. */
  Value *extreme = long_value(INT64_MIN);
  CHECK(get_long_value(extreme) == INT64_MIN);
  free_value(extreme);

  /* Two-byte UTF-8 letters and quotation marks must come back byte for byte, neither escaped nor
     cut. */
  Value *text = string_value("gr\xc3\xbc\xc3\x9f \"quoted\"");
  CHECK_EQ_INT(get_value_type(text), 0);
  /* The getter hands out a string of its own. It needs free_allocated_string in addition to the
     free_value that releases the value. */
  char *copy = get_string_value(text);
  CHECK_EQ_STR(copy, "gr\xc3\xbc\xc3\x9f \"quoted\"");
  free_allocated_string(copy);
  free_value(text);

  Value *real = double_value(-2.5);
  CHECK_EQ_INT(get_value_type(real), 5);
  CHECK(get_double_value(real) == -2.5);
  free_value(real);

  Value *flag = boolean_value(true);
  CHECK_EQ_INT(get_value_type(flag), 4);
  CHECK(get_boolean_value(flag));
  free_value(flag);

  /* The leading 0 catches a copy that stops at a zero byte as a C string would, and 255 catches
     one that goes through a signed type. */
  const uint8_t bytes[] = {0, 127, 255};
  Value *binary = binary_value(bytes, sizeof bytes);
  CHECK_EQ_INT(get_value_type(binary), 3);
  CHECK_EQ_INT(get_binary_length(binary), 3);
  uint8_t *read = get_binary_value(binary);
  CHECK(read != NULL && read != bytes && memcmp(read, bytes, sizeof bytes) == 0);
  /* The length goes back together with the pointer, so it must be the length that was read: 3
     here. */
  free_binary(read, 3);
  free_value(binary);

  /* A null pointer is accepted as long as the count is 0. The same pointer with a count of 2 is
     refused further down. */
  Value *empty_array = array_value(NULL, 0);
  CHECK_EQ_INT(get_value_type(empty_array), 2);
  CHECK_EQ_INT(get_array_length(empty_array), 0);
  free_value(empty_array);
}

/* The timestamp is signed: -86400000, one day in milliseconds before zero, must keep its sign.
   Neither field may influence the other or the payload, so the two records differ in both. */
static void value_objects_keep_timestamp_and_quality_as_given(void) {
  Value *number = long_value(5);
  ValueObject *bad = new_value_object(number, 1000, 1);
  ValueObject *old = new_value_object(number, -86400000, 0);
  /* One value served two records and is released before either is read, which holds only if each
     record keeps a copy of its own. */
  free_value(number);
  CHECK_EQ_INT(get_timestamp(bad), 1000);
  CHECK_EQ_INT(get_quality(bad), 1);
  CHECK_EQ_INT(get_object_long_value(bad), 5);
  CHECK_EQ_INT(get_timestamp(old), -86400000);
  CHECK_EQ_INT(get_quality(old), 0);
  free_value_object(bad);
  free_value_object(old);
}

static void an_array_holds_deep_copies_of_its_elements(void) {
  Value *text = string_value("first");
  Value *number = long_value(2);
  ValueObject *items[2];
  items[0] = new_value_object(text, 100, 0);
  items[1] = new_value_object(number, 200, 1);
  free_value(text);
  free_value(number);

  /* The array takes copies, so the caller still owns both items and releases them at once. The
     reads below would touch released memory if the array merely kept the pointers. */
  Value *array = array_value(items, 2);
  free_value_object(items[0]);
  free_value_object(items[1]);

  CHECK_EQ_INT(get_array_length(array), 2);
  /* An element is handed out as a separate record: each one is released by the caller, besides the
     array itself. */
  ValueObject *first = get_array_element(array, 0);
  ValueObject *second = get_array_element(array, 1);
  char *first_text = get_object_string_value(first);
  CHECK_EQ_STR(first_text, "first");
  free_allocated_string(first_text);
  CHECK_EQ_INT(get_timestamp(first), 100);
  CHECK_EQ_INT(get_quality(first), 0);
  CHECK_EQ_INT(get_object_long_value(second), 2);
  CHECK_EQ_INT(get_timestamp(second), 200);
  CHECK_EQ_INT(get_quality(second), 1);
  free_value_object(first);
  free_value_object(second);

  /* A nested array copies all the way down. */
  ValueObject *outer_items[1];
  /* The source of each level is released before the next read: the inner array after it is
     wrapped, the wrapper after the outer array is made. */
  outer_items[0] = new_value_object(array, 300, 0);
  free_value(array);
  Value *outer = array_value(outer_items, 1);
  free_value_object(outer_items[0]);
  ValueObject *inner = get_array_element(outer, 0);
  CHECK_EQ_INT(get_object_array_length(inner), 2);
  /* Index 1 of the inner array is the record made from the long 2, so this read passes through
     both levels of copies to reach that 2. */
  ValueObject *deep = get_object_array_element(inner, 1);
  CHECK_EQ_INT(get_object_long_value(deep), 2);
  free_value_object(deep);
  free_value_object(inner);
  free_value(outer);
}

/* Covers the three ways to copy: cloning a value, cloning a record and extracting the value of a
   record. Each source is released before its copy is read, so shared storage would show up as a
   read of released memory. */
static void copies_outlive_their_originals(void) {
  const uint8_t bytes[] = {9, 8, 7};
  Value *binary = binary_value(bytes, sizeof bytes);
  ValueObject *original = new_value_object(binary, 42, 1);
  Value *cloned_value = clone_value(binary);
  free_value(binary);

  ValueObject *cloned = clone_value_object(original);
  /* The extracted value belongs to the caller, not to the record, and needs its own free_value. */
  Value *extracted = get_value(original);
  free_value_object(original);

  CHECK_EQ_INT(get_timestamp(cloned), 42);
  CHECK_EQ_INT(get_quality(cloned), 1);
  uint8_t *read = get_object_binary_value(cloned);
  CHECK(read != NULL && memcmp(read, bytes, sizeof bytes) == 0);
  free_binary(read, sizeof bytes);
  CHECK_EQ_INT(get_binary_length(extracted), 3);
  CHECK_EQ_INT(get_binary_length(cloned_value), 3);
  free_value_object(cloned);
  free_value(extracted);
  free_value(cloned_value);
}

/* With a length of 0 the pointer does not matter: null and a valid address both give a real binary
   value. Null stays reserved for failure. */
static void zero_byte_binaries_are_values_like_any_other(void) {
  const uint8_t unused = 1;
  Value *from_null = binary_value(NULL, 0);
  Value *from_pointer = binary_value(&unused, 0);
  CHECK(from_null != NULL && from_pointer != NULL);
  CHECK_EQ_INT(get_value_type(from_null), 3);
  CHECK_EQ_INT(get_binary_length(from_null), 0);
  CHECK_EQ_INT(get_binary_length(from_pointer), 0);
  uint8_t *read = get_binary_value(from_null);
  CHECK(read != NULL); /* an empty buffer, told apart from a failed read */
  free_binary(read, 0);
  free_value(from_null);
  free_value(from_pointer);
}

static void a_value_object_is_read_and_released_as_its_value(void) {
  Value *number = long_value(11);
  ValueObject *record = new_value_object(number, 5, 0);
  free_value(number);
  CHECK_EQ_INT(get_value_type((Value *)record), 1);
  CHECK_EQ_INT(get_long_value((Value *)record), 11);
  /* This releases the whole record, so no free_value_object may follow it. */
  free_value((Value *)record);

  /* ... and a value alone is released as a value object. */
  free_value_object((ValueObject *)double_value(1.5));
}

/* Reading a value as another kind is an ordinary question: answered with the neutral result,
 * without a word on either stream, however often it is asked. */
static void wrong_kind_reads_return_neutral_values_quietly(void) {
  Capture capture;
  capture_begin(&capture);
  Value *number = long_value(3);
  /* The text looks like a number on purpose: reading it as a long must give 0, not a parsed 3. */
  Value *text = string_value("3");
  CHECK(get_string_value(number) == NULL);
  CHECK_EQ_INT(get_long_value(text), 0);
  CHECK(get_double_value(number) == 0.0);
  CHECK(!get_boolean_value(number));
  CHECK(get_binary_value(number) == NULL);
  CHECK_EQ_INT(get_binary_length(number), 0);
  CHECK_EQ_INT(get_array_length(number), 0);
  CHECK(get_array_element(number, 0) == NULL);

  ValueObject *record = new_value_object(text, 0, 0);
  CHECK_EQ_INT(get_object_long_value(record), 0);
  CHECK(get_object_array_element(record, 0) == NULL);
  ValueObject *counted = new_value_object(number, 0, 0);
  /* Repeating the read shows that no later call writes a message either. */
  for (int i = 0; i < 3; ++i) CHECK(get_object_string_value(counted) == NULL);
  free_value_object(counted);
  free_value_object(record);
  free_value(number);
  free_value(text);
  capture_end(&capture);
  CHECK_EQ_STR(capture.out, "");
  CHECK_EQ_STR(capture.err, "");
}

static void out_of_range_elements_are_refused(void) {
  Value *number = long_value(1);
  ValueObject *only = new_value_object(number, 0, 0);
  ValueObject *items[1] = {only};
  Value *array = array_value(items, 1);
  CHECK(get_array_element(array, 1) == NULL);
  /* The largest index catches a bound check that adds one first: SIZE_MAX + 1 wraps to 0, which
     would pass as smaller than the length 1. */
  CHECK(get_array_element(array, SIZE_MAX) == NULL);
  free_value(array);
  free_value_object(only);
  free_value(number);
}

/* Bad text gives null and no value at all, unlike text coming from the engine, which the
   conversion repairs. The byte ff occurs nowhere in UTF-8. */
static void texts_that_are_no_utf8_are_refused(void) {
  CHECK(string_value("bad \xff byte") == NULL);
  CHECK(string_value("\xc0\xaf") == NULL); /* overlong "/" */
}

/* Null gives null, zero or false according to the return type. For get_value_type that zero is
   also the code of a string, so a caller cannot tell the two apart by it. */
static void null_arguments_give_neutral_results(void) {
  CHECK(string_value(NULL) == NULL);
  CHECK(binary_value(NULL, 4) == NULL);
  CHECK(array_value(NULL, 2) == NULL);
  /* A missing element refuses the whole array; it is not skipped or stored as a gap. */
  ValueObject *with_hole[2] = {NULL, NULL};
  CHECK(array_value(with_hole, 2) == NULL);
  CHECK(clone_value(NULL) == NULL);
  CHECK(new_value_object(NULL, 1, 0) == NULL);
  CHECK(clone_value_object(NULL) == NULL);
  CHECK(get_value(NULL) == NULL);
  CHECK_EQ_INT(get_timestamp(NULL), 0);
  CHECK_EQ_INT(get_quality(NULL), 0);
  CHECK_EQ_INT(get_value_type(NULL), 0);
  CHECK(get_string_value(NULL) == NULL);
  CHECK_EQ_INT(get_long_value(NULL), 0);
  CHECK(get_double_value(NULL) == 0.0);
  CHECK(!get_boolean_value(NULL));
  CHECK(get_binary_value(NULL) == NULL);
  CHECK_EQ_INT(get_binary_length(NULL), 0);
  CHECK_EQ_INT(get_array_length(NULL), 0);
  CHECK(get_array_element(NULL, 0) == NULL);
  CHECK(get_object_string_value(NULL) == NULL);
  CHECK_EQ_INT(get_object_long_value(NULL), 0);
  CHECK(get_object_double_value(NULL) == 0.0);
  CHECK(!get_object_boolean_value(NULL));
  CHECK(get_object_binary_value(NULL) == NULL);
  CHECK_EQ_INT(get_object_array_length(NULL), 0);
  CHECK(get_object_array_element(NULL, 0) == NULL);
  free_value(NULL);
  free_value_object(NULL);
  /* The count of 3 must not lead to any access through the null pointer. */
  free_value_object_array(NULL, 3);
  free_allocated_string(NULL);
  free_binary(NULL, 0);
}

/* The caller keeps ownership after the array call and must still release the record. If that call
   began to release it, the read would touch released memory and the last line would release it
   twice. */
static void freeing_an_array_of_records_releases_nothing(void) {
  Value *number = long_value(8);
  ValueObject *record = new_value_object(number, 0, 0);
  free_value(number);
  free_value_object_array(record, 1);
  CHECK_EQ_INT(get_object_long_value(record), 8); /* still alive */
  free_value_object(record);
}

/* Nothing registers the tests by itself, so a new one has to be called here. Each makes and
   releases its own values, which leaves the order free. */
int main(void) {
  makers_give_their_kind_and_payload();
  value_objects_keep_timestamp_and_quality_as_given();
  an_array_holds_deep_copies_of_its_elements();
  copies_outlive_their_originals();
  zero_byte_binaries_are_values_like_any_other();
  a_value_object_is_read_and_released_as_its_value();
  wrong_kind_reads_return_neutral_values_quietly();
  out_of_range_elements_are_refused();
  texts_that_are_no_utf8_are_refused();
  null_arguments_give_neutral_results();
  freeing_an_array_of_records_releases_nothing();
  return CHECK_RESULT();
}
