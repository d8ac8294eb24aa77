/* Whether this machine runs 32-bit code inside a 64-bit process as Wine's WoW64 mode does on
   Linux: the kernel's 32-bit system call entry (int $0x80, through which Wine gives the 32-bit
   code its TEB segment with set_thread_area), and a far call from 64-bit code into the 32-bit
   user code segment (selector 0x23), on a stack below 4 GiB, to code that returns 42. Prints
   "yes", or "no: " and what refused, and exits 0 or 1. A kernel or hypervisor that refuses
   either raises a general protection fault, which ends the child that tries. */
#include <stdint.h>
#include <stdio.h>
#include <string.h>
#include <signal.h>
#include <sys/mman.h>
#include <sys/wait.h>
#include <unistd.h>

static int try_far_call(void) {
  unsigned char* page = mmap(NULL, 8192, PROT_READ | PROT_WRITE | PROT_EXEC,
                             MAP_PRIVATE | MAP_ANONYMOUS | MAP_32BIT, -1, 0);
  if (page == MAP_FAILED) return 2;
  /* 64-bit code at 0: switch to the low stack in rdi, far call through the pointer at 21,
     switch back, return. */
  static const unsigned char call64[] = {
      0x53,                      /* push rbx */
      0x48, 0x89, 0xe3,          /* mov rbx, rsp */
      0x48, 0x89, 0xfc,          /* mov rsp, rdi */
      0xff, 0x1d, 0x08, 0, 0, 0, /* call far [rip + 8]: the pointer at 21 */
      0x48, 0x89, 0xdc,          /* mov rsp, rbx */
      0x5b,                      /* pop rbx */
      0xc3,                      /* ret */
  };
  /* 32-bit code at 32: mov eax, 42; retf. */
  static const unsigned char code32[] = {0xb8, 42, 0, 0, 0, 0xcb};
  memcpy(page, call64, sizeof call64);
  const uint32_t offset = (uint32_t)(uintptr_t)page + 32;
  const uint16_t selector = 0x23;
  memcpy(page + 21, &offset, sizeof offset);
  memcpy(page + 25, &selector, sizeof selector);
  memcpy(page + 32, code32, sizeof code32);
  int (*call)(void*) = (int (*)(void*))(void*)page;
  return call(page + 8192 - 16) == 42 ? 0 : 1;
}

/* The i386 getpid through int $0x80, from 64-bit code. */
static int try_int80(void) {
  long pid = 20; /* __NR_getpid on i386 */
  __asm__ volatile("int $0x80" : "+a"(pid) : : "memory");
  return pid == getpid() ? 0 : 1;
}

/* Runs `attempt` in a child; where it fails, prints "no: WHAT ends in ..." and returns 0. */
static int survives(int (*attempt)(void), const char* what) {
  fflush(stdout);
  const pid_t child = fork();
  if (child == 0) _exit(attempt());
  int status = 0;
  if (child < 0 || waitpid(child, &status, 0) != child) {
    puts("no: the probe could not start");
    return 0;
  }
  if (WIFEXITED(status) && WEXITSTATUS(status) == 0) return 1;
  if (WIFSIGNALED(status))
    printf(
        "no: %s ends in %s\n", what,
        WTERMSIG(status) == SIGSEGV ? "a general protection fault" : strsignal(WTERMSIG(status)));
  else
    printf("no: %s gives a wrong answer\n", what);
  return 0;
}

int main(void) {
  if (!survives(try_int80, "a 32-bit system call (int $0x80)") ||
      !survives(try_far_call, "a far call into the 32-bit code segment 0x23"))
    return 1;
  puts("yes");
  return 0;
}
