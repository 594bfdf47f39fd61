#include "ServerGuard.h"

#include <windows.h>

// x64 has no handler chain on the stack: a frame gets an exception handler
// through its unwind information. The frame is written in assembly so that
// the handler is attached to exactly this function and the way back into it
// does not depend on what the compiler keeps in registers: the resume label
// runs the function's own epilogue, which takes every register the caller
// may rely on (rbx, rbp, rsi, rdi, r12-r15, xmm6-xmm15) back from the frame.
//
// Frame of quenzel_guarded_call while body runs, from rsp upwards:
//   rsp + 0     home space of body's four register arguments
//   rsp + 32    xmm6 ... xmm15, 16 bytes each
//   rsp + 200   r15, r14, r13, r12, rdi, rsi, rbx, rbp, the return address.
extern "C" int quenzel_guarded_call(void (*body)(void*), void* context);
extern "C" void quenzel_guard_resume();
extern "C" EXCEPTION_DISPOSITION quenzel_guard_handler(EXCEPTION_RECORD* record, void* frame,
                                                       CONTEXT* context,
                                                       DISPATCHER_CONTEXT* dispatch);

asm(R"(
    .text
    .p2align 4
    .globl quenzel_guarded_call
    .def quenzel_guarded_call; .scl 2; .type 32; .endef
    .seh_proc quenzel_guarded_call
quenzel_guarded_call:
    pushq %rbp
    .seh_pushreg %rbp
    pushq %rbx
    .seh_pushreg %rbx
    pushq %rsi
    .seh_pushreg %rsi
    pushq %rdi
    .seh_pushreg %rdi
    pushq %r12
    .seh_pushreg %r12
    pushq %r13
    .seh_pushreg %r13
    pushq %r14
    .seh_pushreg %r14
    pushq %r15
    .seh_pushreg %r15
    subq $200, %rsp
    .seh_stackalloc 200
    movaps %xmm6, 32(%rsp)
    .seh_savexmm %xmm6, 32
    movaps %xmm7, 48(%rsp)
    .seh_savexmm %xmm7, 48
    movaps %xmm8, 64(%rsp)
    .seh_savexmm %xmm8, 64
    movaps %xmm9, 80(%rsp)
    .seh_savexmm %xmm9, 80
    movaps %xmm10, 96(%rsp)
    .seh_savexmm %xmm10, 96
    movaps %xmm11, 112(%rsp)
    .seh_savexmm %xmm11, 112
    movaps %xmm12, 128(%rsp)
    .seh_savexmm %xmm12, 128
    movaps %xmm13, 144(%rsp)
    .seh_savexmm %xmm13, 144
    movaps %xmm14, 160(%rsp)
    .seh_savexmm %xmm14, 160
    movaps %xmm15, 176(%rsp)
    .seh_savexmm %xmm15, 176
    .seh_endprologue
    .seh_handler quenzel_guard_handler, @except
    movq %rcx, %rax
    movq %rdx, %rcx
    call *%rax
    movl $1, %eax
    jmp quenzel_guard_leave
    .globl quenzel_guard_resume
quenzel_guard_resume:
    xorl %eax, %eax
quenzel_guard_leave:
    movaps 32(%rsp), %xmm6
    movaps 48(%rsp), %xmm7
    movaps 64(%rsp), %xmm8
    movaps 80(%rsp), %xmm9
    movaps 96(%rsp), %xmm10
    movaps 112(%rsp), %xmm11
    movaps 128(%rsp), %xmm12
    movaps 144(%rsp), %xmm13
    movaps 160(%rsp), %xmm14
    movaps 176(%rsp), %xmm15
    addq $200, %rsp
    popq %r15
    popq %r14
    popq %r13
    popq %r12
    popq %rdi
    popq %rsi
    popq %rbx
    popq %rbp
    ret
    .seh_endproc
)");

namespace {

// gcc's C++ exceptions are structured exceptions on x64; the two bits it
// varies in the code are masked off.
constexpr DWORD GccExceptionMask = 0xFCFFFFFF;
constexpr DWORD GccExceptionCode = 0x20474343;

}  // namespace

// Takes every structured exception that reaches the frame, as nothing below it
// may run on, except gcc's C++ exceptions, which belong to the C++ handlers
// above (taking one leaves the C++ runtime waiting for a handler that never
// comes). RtlUnwindEx first lets every frame of the server between the fault
// and this one clean up, then continues at the resume label with this frame's
// stack. During an unwind the frame only passes it on.
extern "C" EXCEPTION_DISPOSITION quenzel_guard_handler(EXCEPTION_RECORD* record, void* frame,
                                                       CONTEXT* context,
                                                       DISPATCHER_CONTEXT* dispatch) {
    if (record->ExceptionFlags & EXCEPTION_UNWIND)
        return ExceptionContinueSearch;
    if ((record->ExceptionCode & GccExceptionMask) == GccExceptionCode)
        return ExceptionContinueSearch;
    if (record->ExceptionCode == STATUS_STACK_OVERFLOW) {
        // Too little stack is left below the fault for an unwind (Wine ends
        // the process when the unwind overflows once more): the fault's
        // context itself continues at the resume label with this frame's
        // stack, whose epilogue restores the caller's registers.
        context->Rsp = reinterpret_cast<DWORD64>(frame);
        context->Rip = reinterpret_cast<DWORD64>(&quenzel_guard_resume);
        return ExceptionContinueExecution;
    }
    RtlUnwindEx(frame, reinterpret_cast<void*>(&quenzel_guard_resume), record, nullptr,
                dispatch->ContextRecord, dispatch->HistoryTable);
    return ExceptionContinueSearch;
}

namespace quenzel {

bool RunGuarded(void (*body)(void*), void* context) {
    return quenzel_guarded_call(body, context) != 0;
}

}  // namespace quenzel
