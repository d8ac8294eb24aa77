/* Whether this machine runs 32-bit code inside a 64-bit process, as Wine's WoW64 mode does: a far
   call from 64-bit code into the kernel's 32-bit user code segment (selector 0x23), on a stack
   below 4 GiB, to code that returns 42. Prints "yes", or "no: " and what stopped it, and exits
   0 or 1. A kernel without 32-bit programs may still allow this; a processor or hypervisor that
   refuses 32-bit code raises a general protection fault, which ends the child that tries. */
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

int main(void) {
  fflush(stdout);
  const pid_t child = fork();
  if (child == 0) _exit(try_far_call());
  int status = 0;
  if (child < 0 || waitpid(child, &status, 0) != child) {
    puts("no: the probe could not start");
    return 1;
  }
  if (WIFEXITED(status) && WEXITSTATUS(status) == 0) {
    puts("yes");
    return 0;
  }
  if (WIFSIGNALED(status))
    printf(
        "no: a far call into the 32-bit code segment 0x23 ends in %s\n",
        WTERMSIG(status) == SIGSEGV ? "a general protection fault" : strsignal(WTERMSIG(status)));
  else
    printf("no: the 32-bit code returned a wrong value (status %d)\n", WEXITSTATUS(status));
  return 1;
}
