/* The benchmark references' machine code: the same system query the Linux program makes for the
 * volume holding "/" (one read of the mount table, one statfs), written directly in C. */
#ifndef BENCH_VOLUME_CODE_H
#define BENCH_VOLUME_CODE_H

#include <fcntl.h>
#include <string.h>
#include <sys/statfs.h>
#include <unistd.h>

/* Writes the six-character code and a terminating zero to `code`. The serial is the file system
 * ID statfs reports, its two words folded as the program folds them for ext2/3/4 (the file
 * systems this benchmark runs on); any other type of "/" gives the low word, which costs the
 * same. The mount table is read whole and the last entry mounted on "/" taken, as the program
 * does before it decides how to ask; a table larger than the 64 KiB buffer would be cut, which
 * the benchmark's machines, with a few dozen mounts, never come near. */
static inline void bench_volume_code(char code[7]) {
  static char table[64 * 1024];
  size_t size = 0;
  const int fd = open("/proc/self/mountinfo", O_RDONLY | O_CLOEXEC | O_NONBLOCK);
  if (fd >= 0) {
    ssize_t count;
    while (size < sizeof table - 1 && (count = read(fd, table + size, sizeof table - 1 - size)) > 0)
      size += (size_t)count;
    close(fd);
  }
  table[size] = '\0';

  /* Each line: id parent major:minor root mount-point options... - type source super-options. */
  int folded = 0;
  for (char* line = table; line && *line;) {
    char* end = strchr(line, '\n');
    if (end) *end = '\0';
    const char* separator = strstr(line, " - ");
    const char* mountPoint = line;
    for (int field = 0; field < 4 && mountPoint; ++field) {
      mountPoint = strchr(mountPoint, ' ');
      if (mountPoint) ++mountPoint;
    }
    if (separator && mountPoint && strncmp(mountPoint, "/ ", 2) == 0) {
      const char* type = separator + 3;
      folded = strncmp(type, "ext2 ", 5) == 0 || strncmp(type, "ext3 ", 5) == 0 ||
               strncmp(type, "ext4 ", 5) == 0;
    }
    line = end ? end + 1 : NULL;
  }

  unsigned serial = 0;
  struct statfs info;
  if (statfs("/", &info) == 0) {
    unsigned words[2];
    memcpy(words, &info.f_fsid, sizeof words);
    serial = folded ? words[0] ^ words[1] : words[0];
  }
  static const char hex[] = "0123456789ABCDEF";
  for (int i = 0; i < 4; ++i) code[i] = hex[(serial >> (28 - 4 * i)) & 0xF];
  code[4] = hex[(serial >> 4) & 0xF];
  code[5] = hex[serial & 0xF];
  code[6] = '\0';
}

#endif
