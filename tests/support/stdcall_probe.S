# uint32_t __cdecl StdcallProbe(const void* fn, const uint32_t* args,
#                               uint32_t count, uint32_t* result)
    .text
    .globl _StdcallProbe
_StdcallProbe:
    pushl %ebp
    movl %esp, %ebp
    pushl %ebx
    pushl %esi
    pushl %edi
    movl 12(%ebp), %esi          # args
    movl 16(%ebp), %ecx          # count
    movl %esp, %edi              # the stack before the arguments
1:  testl %ecx, %ecx
    jz 2f
    decl %ecx
    pushl (%esi,%ecx,4)          # last argument first
    jmp 1b
2:  movl %esp, %ebx              # the stack with the arguments pushed
    call *8(%ebp)
    movl 20(%ebp), %ecx
    movl %eax, (%ecx)
    movl %esp, %eax
    subl %ebx, %eax              # bytes popped by the callee
    movl %edi, %esp
    popl %edi
    popl %esi
    popl %ebx
    popl %ebp
    ret
