#include "ServerGuard.h"

#include <windows.h>

// The frame is written in assembly because the way back into it must not
// depend on what the compiler keeps in registers: the handler record, the
// frame pointer to return with and the saved registers all lie at fixed
// places on the stack.
//
// Stack of quenzel_guarded_call while body runs (fs:[0] points at the record):
//   record + 0   previous record
//   record + 4   quenzel_guard_handler
//   record + 8   ebp of quenzel_guarded_call
//   then edi, esi, ebx, ebp of the caller, the return address, body, context.
extern "C" int __cdecl quenzel_guarded_call(void (*body)(void*), void* context);

// A linker that builds a SafeSEH table (link.exe, lld) takes the handlers an
// object registers in its .sxdata section (.safeseh), and only from an object
// whose @feat.00 symbol has bit 0 set: without both, an image with a table
// would end the process at the guard's first fault. clang's assembler knows
// .safeseh; GNU as 2.40 does not, so its object claims nothing (its linker
// builds no table, and the loader then takes any handler).
#if defined(__clang__)
#define QUENZEL_SAFESEH_FEATURE                    \
    "    .def @feat.00; .scl 3; .type 0; .endef\n" \
    "    .globl @feat.00\n"                        \
    "    .set @feat.00, 1\n"
#define QUENZEL_SAFESEH_HANDLER "    .safeseh quenzel_guard_handler\n"
#else
#define QUENZEL_SAFESEH_FEATURE ""
#define QUENZEL_SAFESEH_HANDLER ""
#endif

asm(QUENZEL_SAFESEH_FEATURE R"(
    .text
    .p2align 4
    .globl _quenzel_guarded_call
    .def _quenzel_guarded_call; .scl 2; .type 32; .endef
_quenzel_guarded_call:
    pushl %ebp
    movl %esp, %ebp
    pushl %ebx
    pushl %esi
    pushl %edi
    pushl %ebp
    pushl $quenzel_guard_handler
    pushl %fs:0
    movl %esp, %fs:0
    pushl 12(%ebp)
    call *8(%ebp)
    addl $4, %esp
    movl $1, %eax
    jmp quenzel_guard_leave
quenzel_guard_resume:
    xorl %eax, %eax
quenzel_guard_leave:
    popl %fs:0
    addl $8, %esp
    popl %edi
    popl %esi
    popl %ebx
    popl %ebp
    ret

    .p2align 4
    .def quenzel_guard_handler; .scl 3; .type 32; .endef
quenzel_guard_handler:
    movl 4(%esp), %eax
    testl $6, 4(%eax)           # EXCEPTION_UNWINDING | EXCEPTION_EXIT_UNWIND: pass it on
    jnz quenzel_guard_search
    movl 8(%esp), %ecx
    pushl $0
    pushl %eax
    pushl $quenzel_guard_unwound
    pushl %ecx
    call _RtlUnwind@16
quenzel_guard_unwound:
    movl 8(%esp), %eax          # the record again: RtlUnwind may change ebx, esi and edi
    movl %eax, %esp
    movl 8(%esp), %ebp
    jmp quenzel_guard_resume
quenzel_guard_search:
    movl $1, %eax               # ExceptionContinueSearch
    ret
)" QUENZEL_SAFESEH_HANDLER);

namespace quenzel {

// The handler takes every exception that reaches it, as nothing below the
// record may run on. RtlUnwind first lets each handler the server pushed above
// the record clean up and leaves fs:[0] at the record; then the stack is cut
// back to the record and the frame's own epilogue pops it.

bool RunGuarded(void (*body)(void*), void* context) {
    return quenzel_guarded_call(body, context) != 0;
}

}  // namespace quenzel
