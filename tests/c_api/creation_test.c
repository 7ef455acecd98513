/* Instance creation as an application meets it, one scenario per process (the engine starts
 * once per process). CTest runs each scenario with its own TMPDIR, working directory and
 * environment, and checks the lines on standard output and error. Written in C against
 * corvane.h only. */
#include <errno.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>

#include "corvane/corvane.h"
#include "../support/c_check.h"
#include "../support/c_capture.h"

static const char kCarriedConfiguration[] =
    "# Set the root logger level to DEBUG and attach a file appender to it\n"
    "log4j.rootLogger=DEBUG, FILE\n"
    "\n"
    "# Define the file appender, rolled by size\n"
    "log4j.appender.FILE=org.apache.log4j.RollingFileAppender\n"
    "log4j.appender.FILE.File=log.txt\n"
    "log4j.appender.FILE.MaxFileSize=${corvane.log.maxfilesize}\n"
    "log4j.appender.FILE.MaxBackupIndex=${corvane.log.maxbackupindex}\n"
    "\n"
    "# Define the layout for the file appender\n"
    "log4j.appender.FILE.layout=org.apache.log4j.PatternLayout\n"
    "log4j.appender.FILE.layout.ConversionPattern=%d{yyyy-MM-dd HH:mm:ss} %-5p %c{1}:%L - %m%n\n";

static char unpack_dir[4096];
static char unpack_file[4200];

/* A fresh TMPDIR without an unpack directory. */
static void prepare(void) {
  const char *tmp = getenv("TMPDIR");
  if (tmp == NULL) {
    fprintf(stderr, "TMPDIR must name the scenario's own directory\n");
    exit(2);
  }
  mkdir(tmp, 0700);
  snprintf(unpack_dir, sizeof unpack_dir, "%s/GEMHostRuntime_5482110450282020085", tmp);
  snprintf(unpack_file, sizeof unpack_file, "%s/log4j.properties", unpack_dir);
  unlink(unpack_file);
  if (rmdir(unpack_dir) != 0 && errno == ENOTDIR) unlink(unpack_dir);
  unlink(unpack_dir);
}

static char *read_file(const char *path) {
  FILE *file = fopen(path, "rb");
  if (file == NULL) return NULL;
  static char content[8192];
  size_t n = fread(content, 1, sizeof content - 1, file);
  content[n] = '\0';
  fclose(file);
  return content;
}

static void write_file(const char *path, const char *text) {
  FILE *file = fopen(path, "wb");
  if (file == NULL) return;
  fputs(text, file);
  fclose(file);
}

static int exists(const char *path) {
  struct stat info;
  return lstat(path, &info) == 0;
}

/* First creation: id 0, the unpack directory with the carried configuration, logging to
 * log.txt; a second creation is refused and the first instance goes on working. */
static void first_creation(void) {
  CorvaneWrapper *first = NULL;
  Capture capture;
  capture_begin(&capture);
  TResult result = new_wrapper(&first);
  capture_end(&capture);
  CHECK_EQ_INT(result, 0);
  CHECK(first != NULL);
  char line[4400];
  snprintf(line, sizeof line, "Classpath: %s\n", unpack_dir);
  CHECK_EQ_STR(capture.out, line);
  struct stat info;
  CHECK(stat(unpack_dir, &info) == 0 && S_ISDIR(info.st_mode) && (info.st_mode & 022) == 0);
  CHECK_EQ_STR(read_file(unpack_file), kCarriedConfiguration);
  CHECK(exists("log.txt"));

  CorvaneWrapper *second = (CorvaneWrapper *)&second;
  capture_begin(&capture);
  result = new_wrapper(&second);
  capture_end(&capture);
  CHECK_EQ_INT(result, 6);
  CHECK(second == (CorvaneWrapper *)&second);
  CHECK_EQ_STR(capture.out, line);
  CHECK_EQ_STR(capture.err, "Failed to create JVM: a runtime already exists in this process\n");
  CHECK_EQ_INT(publish_int(first, "still/working", 1), 0);
  CHECK_EQ_INT(get_topic_int(first, "still/working"), 1);
}

/* An unpack directory left by an earlier process is reused and its file written afresh. */
static void reuses_directory(void) {
  mkdir(unpack_dir, 0700);
  write_file(unpack_file, "log4j.rootLogger=OFF\n");
  CorvaneWrapper *w = NULL;
  CHECK_EQ_INT(new_wrapper(&w), 0);
  CHECK_EQ_STR(read_file(unpack_file), kCarriedConfiguration);
}

/* A directory others may write to could feed the library a configuration: refused. */
static void refuses_shared_directory(void) {
  mkdir(unpack_dir, 0700);
  chmod(unpack_dir, 0777);
  CorvaneWrapper *w = (CorvaneWrapper *)&w;
  Capture capture;
  capture_begin(&capture);
  TResult result = new_wrapper(&w);
  capture_end(&capture);
  CHECK_EQ_INT(result, 6);
  CHECK(w == (CorvaneWrapper *)&w);
  CHECK_CONTAINS(capture.err, "Internal error: ");
  CHECK_CONTAINS(capture.err, "is writable by other users");
}

/* The directory as a symbolic link to somewhere else: refused. */
static void refuses_linked_directory(void) {
  char elsewhere[4200];
  snprintf(elsewhere, sizeof elsewhere, "%s/elsewhere", getenv("TMPDIR"));
  mkdir(elsewhere, 0700);
  CHECK(symlink(elsewhere, unpack_dir) == 0);
  CorvaneWrapper *w = NULL;
  CHECK_EQ_INT(new_wrapper(&w), 6);
  unlink(unpack_dir);
}

/* The carried file as a symbolic link: never followed, the target stays as it was. */
static void refuses_linked_file(void) {
  char victim[4200];
  snprintf(victim, sizeof victim, "%s/victim", getenv("TMPDIR"));
  write_file(victim, "keep me\n");
  mkdir(unpack_dir, 0700);
  CHECK(symlink(victim, unpack_file) == 0);
  CorvaneWrapper *w = NULL;
  CHECK_EQ_INT(new_wrapper(&w), 6);
  CHECK_EQ_STR(read_file(victim), "keep me\n");
}

/* A class path that is not UTF-8 fails before anything is unpacked. */
static void refuses_invalid_classpath(void) {
  CorvaneWrapper *w = (CorvaneWrapper *)&w;
  Capture capture;
  capture_begin(&capture);
  TResult result = new_wrapper_with_classpath("\xff\xfe", &w);
  capture_end(&capture);
  CHECK_EQ_INT(result, 6);
  CHECK(w == (CorvaneWrapper *)&w);
  CHECK(!exists(unpack_dir));
  CHECK_EQ_STR(capture.out, "");
}

/* A given class path replaces the default: its log4j.properties configures logging. */
static void uses_given_classpath(void) {
  char dir[4200], file[4300];
  snprintf(dir, sizeof dir, "%s/resources", getenv("TMPDIR"));
  mkdir(dir, 0700);
  snprintf(file, sizeof file, "%s/log4j.properties", dir);
  write_file(file,
             "log4j.rootLogger=DEBUG, FILE\n"
             "log4j.appender.FILE=org.apache.log4j.FileAppender\n"
             "log4j.appender.FILE.File=custom.log\n"
             "log4j.appender.FILE.layout=org.apache.log4j.PatternLayout\n"
             "log4j.appender.FILE.layout.ConversionPattern=%m%n\n");
  CorvaneWrapper *w = NULL;
  Capture capture;
  capture_begin(&capture);
  TResult result = new_wrapper_with_classpath(dir, &w);
  capture_end(&capture);
  CHECK_EQ_INT(result, 0);
  char line[4400];
  snprintf(line, sizeof line, "Classpath: %s\n", dir);
  CHECK_EQ_STR(capture.out, line);
  CHECK(exists("custom.log"));
  CHECK(!exists("log.txt"));
}

/* Creation under whatever CORVANE_JVM_ARGS and CORVANE_DEBUG the scenario sets: the result
 * code expected, and a text expected on standard output or error ("-" for none) and one
 * that must not appear there. */
static void creates_with_environment(int expected, const char *shown, const char *not_shown) {
  CorvaneWrapper *w = NULL;
  Capture capture;
  capture_begin(&capture);
  TResult result = new_wrapper(&w);
  capture_end(&capture);
  CHECK_EQ_INT(result, expected);
  char both[sizeof capture.out + sizeof capture.err];
  snprintf(both, sizeof both, "%s%s", capture.out, capture.err);
  if (strcmp(shown, "-") != 0) CHECK_CONTAINS(both, shown);
  if (strcmp(not_shown, "-") != 0) CHECK_NOT_CONTAINS(both, not_shown);
}

int main(int argc, char **argv) {
  if (argc < 2) return 2;
  prepare();
  const char *scenario = argv[1];
  if (strcmp(scenario, "first_creation") == 0) first_creation();
  else if (strcmp(scenario, "reuses_directory") == 0) reuses_directory();
  else if (strcmp(scenario, "refuses_shared_directory") == 0) refuses_shared_directory();
  else if (strcmp(scenario, "refuses_linked_directory") == 0) refuses_linked_directory();
  else if (strcmp(scenario, "refuses_linked_file") == 0) refuses_linked_file();
  else if (strcmp(scenario, "refuses_invalid_classpath") == 0) refuses_invalid_classpath();
  else if (strcmp(scenario, "uses_given_classpath") == 0) uses_given_classpath();
  else if (strcmp(scenario, "creates_with_environment") == 0 && argc == 5)
    creates_with_environment(atoi(argv[2]), argv[3], argv[4]);
  else return 2;
  return CHECK_RESULT();
}
