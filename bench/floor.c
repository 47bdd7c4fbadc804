// The I/O floor of a conversion: what any program that migrates a folder (or
// an archive of folders) durably must do at the least, and nothing more.
//
//   floor [-t TABLE]... PATTERN REFERENCE_PATTERN [SOURCE REFERENCE DESTINATION]...
//
// For each triple it reads every file below SOURCE once (whole), and writes
// every file of the tree REFERENCE (a destination as a conversion made it: the
// same names and sizes) once into DESTINATION.staging. It reads every file of
// PATTERN once, and writes a temporary for each TABLE named with -t (the size
// of that file in REFERENCE_PATTERN, the tables as the conversion left them).
// Then the four barriers that make a run durable, each one syncfs:
//   1. the staged data and the table temporaries;
//   2. the commit marker of the pattern-data folder (written, then synced);
//   3. the temporaries renamed over the tables, the marker removed;
//   4. each DESTINATION.staging renamed to DESTINATION.
// Without -t the pattern-data folder is only read, and barriers 2 and 3 are
// left out (a run that registers nothing). The bytes written are not those of
// the conversion (only the sizes are): no file is read twice to get them.
#define _GNU_SOURCE
#include <dirent.h>
#include <errno.h>
#include <fcntl.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>

static char buffer[1 << 20];

static void die(const char* what, const char* path) {
  fprintf(stderr, "floor: %s %s: %s\n", what, path, strerror(errno));
  exit(2);
}

static void read_all(const char* path) {
  int fd = open(path, O_RDONLY | O_CLOEXEC);
  if (fd < 0) die("open", path);
  ssize_t got;
  while ((got = read(fd, buffer, sizeof buffer)) > 0) {
  }
  if (got < 0) die("read", path);
  close(fd);
}

static void write_size(const char* path, off_t size) {
  int fd = open(path, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  if (fd < 0) die("create", path);
  while (size > 0) {
    size_t chunk = size < (off_t)sizeof buffer ? (size_t)size : sizeof buffer;
    ssize_t put = write(fd, buffer, chunk);
    if (put <= 0) die("write", path);
    size -= put;
  }
  close(fd);
}

// Reads every regular file below dir.
static void read_tree(const char* dir) {
  DIR* d = opendir(dir);
  if (d == NULL) die("open folder", dir);
  struct dirent* e;
  while ((e = readdir(d)) != NULL) {
    if (strcmp(e->d_name, ".") == 0 || strcmp(e->d_name, "..") == 0) continue;
    char path[4096];
    snprintf(path, sizeof path, "%s/%s", dir, e->d_name);
    struct stat st;
    if (lstat(path, &st) != 0) die("stat", path);
    if (S_ISDIR(st.st_mode)) {
      read_tree(path);
    } else if (S_ISREG(st.st_mode)) {
      read_all(path);
    }
  }
  closedir(d);
}

// Writes into out a file of the same size for every regular file below ref.
static void write_tree(const char* ref, const char* out) {
  if (mkdir(out, 0755) != 0 && errno != EEXIST) die("mkdir", out);
  DIR* d = opendir(ref);
  if (d == NULL) die("open folder", ref);
  struct dirent* e;
  while ((e = readdir(d)) != NULL) {
    if (strcmp(e->d_name, ".") == 0 || strcmp(e->d_name, "..") == 0) continue;
    char from[4096], to[4096];
    snprintf(from, sizeof from, "%s/%s", ref, e->d_name);
    snprintf(to, sizeof to, "%s/%s", out, e->d_name);
    struct stat st;
    if (lstat(from, &st) != 0) die("stat", from);
    if (S_ISDIR(st.st_mode)) {
      write_tree(from, to);
    } else if (S_ISREG(st.st_mode)) {
      write_size(to, st.st_size);
    }
  }
  closedir(d);
}

// Makes the folders above path that are not there yet.
static void make_parents(const char* path) {
  char at[4096];
  snprintf(at, sizeof at, "%s", path);
  for (char* p = at + 1; *p != '\0'; ++p) {
    if (*p != '/') continue;
    *p = '\0';
    if (mkdir(at, 0755) != 0 && errno != EEXIST) die("mkdir", at);
    *p = '/';
  }
}

static void barrier(const char* path) {
  int fd = open(path, O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) die("open", path);
  if (syncfs(fd) != 0) die("syncfs", path);
  close(fd);
}

int main(int argc, char** argv) {
  const char* tables[64];
  int table_count = 0;
  int opt;
  while ((opt = getopt(argc, argv, "t:")) != -1) {
    if (opt != 't' || table_count == 64) {
      fprintf(stderr, "usage: floor [-t TABLE]... PATTERN REFERENCE_PATTERN [SOURCE REFERENCE DESTINATION]...\n");
      return 2;
    }
    tables[table_count++] = optarg;
  }
  if (argc - optind < 2 || (argc - optind - 2) % 3 != 0) {
    fprintf(stderr, "usage: floor [-t TABLE]... PATTERN REFERENCE_PATTERN [SOURCE REFERENCE DESTINATION]...\n");
    return 2;
  }
  const char* pattern = argv[optind];
  const char* ref_pattern = argv[optind + 1];
  memset(buffer, 'x', sizeof buffer);
  read_tree(pattern);
  char path[4096], temp[4096];
  for (int i = 0; i < table_count; ++i) {
    struct stat st;
    snprintf(path, sizeof path, "%s/%s", ref_pattern, tables[i]);
    if (stat(path, &st) != 0) die("stat", path);
    snprintf(temp, sizeof temp, "%s/%s.new", pattern, tables[i]);
    write_size(temp, st.st_size);
  }
  for (int i = optind + 2; i < argc; i += 3) {
    read_tree(argv[i]);
    snprintf(path, sizeof path, "%s.staging", argv[i + 2]);
    make_parents(path);
    write_tree(argv[i + 1], path);
  }
  barrier(pattern);  // 1. staged data and table temporaries
  if (table_count > 0) {
    snprintf(path, sizeof path, "%s/commit.marker", pattern);
    write_size(path, 64);
    barrier(pattern);  // 2. marker
    for (int i = 0; i < table_count; ++i) {
      snprintf(path, sizeof path, "%s/%s", pattern, tables[i]);
      snprintf(temp, sizeof temp, "%s/%s.new", pattern, tables[i]);
      if (rename(temp, path) != 0) die("rename", temp);
    }
    snprintf(path, sizeof path, "%s/commit.marker", pattern);
    if (unlink(path) != 0) die("unlink", path);
    barrier(pattern);  // 3. table renames
  }
  for (int i = optind + 2; i < argc; i += 3) {
    snprintf(path, sizeof path, "%s.staging", argv[i + 2]);
    if (rename(path, argv[i + 2]) != 0) die("rename", path);
  }
  barrier(pattern);  // 4. destination renames
  return 0;
}
