/* The floor of `tavrel --code`: prints the machine code as the program does, from the same mount
 * table read and statfs call, and nothing else; built dynamically linked and static. */
/* open's O_CLOEXEC and statfs are POSIX and Linux additions to C. */
#define _GNU_SOURCE
#include <stdio.h>

#include "volume_code.h"

int main(void) {
  char code[7];
  bench_volume_code(code);
  puts(code);
  return 0;
}
