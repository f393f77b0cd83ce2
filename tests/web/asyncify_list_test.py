#!/usr/bin/env python3
"""The functions web/tools/asyncify_link.py finds able to reach a wait, on a small module in the
text form wasm-dis writes and the bitcode text llvm-dis writes: each way a call can reach a
wait is found, and a function that cannot is left out.

  python3 tests/web/asyncify_list_test.py
"""
import os
import sys

sys.path.insert(0, os.path.join(os.path.dirname(__file__), '..', '..', 'web', 'tools'))
import asyncify_link  # noqa: E402

WAT = '''(module
 (type $i32_=>_none (func (param i32)))
 (type $i32_i32_=>_none (func (param i32 i32)))
 (type $none_=>_i32 (func (result i32)))
 (import "a" "b" (func $wait (param i32)))
 (import "a" "c" (func $invoke_vi (param i32 i32)))
 (import "a" "d" (func $write (param i32)))
 (table $0 9 9 funcref)
 (elem (i32.const 1) $sleeps $idle $virtual_sleeps $virtual_idle $pointed_sleeps $pointed_idle $method_elsewhere $narrow_sleeps)
 (export "e" (func $main))
 (export "f" (func $dynCall_vi))
 (func $sleeps (param $0 i32)
  (call $wait
   (local.get $0)
  )
 )
 (func $idle (param $0 i32)
  (call $write
   (local.get $0)
  )
 )
 (func $virtual_sleeps (param $0 i32)
  (call $sleeps
   (local.get $0)
  )
 )
 (func $virtual_idle (param $0 i32)
  (nop)
 )
 (func $pointed_sleeps (param $0 i32)
  (call $sleeps
   (local.get $0)
  )
 )
 (func $pointed_idle (param $0 i32)
  (nop)
 )
 (func $method_elsewhere (param $0 i32)
  (call $sleeps
   (local.get $0)
  )
 )
 (func $through_trampoline (param $0 i32)
  (call $invoke_vi
   (i32.const 1)
   (local.get $0)
  )
 )
 (func $through_trampoline_idle (param $0 i32)
  (call $invoke_vi
   (i32.const 2)
   (local.get $0)
  )
 )
 (func $virtual_call (param $0 i32)
  (local $1 i32)
  (local.set $1
   (i32.load offset=4
    (i32.load
     (local.get $0)
    )
   )
  )
  (call_indirect (type $i32_=>_none)
   (local.get $0)
   (local.get $1)
  )
 )
 (func $virtual_call_idle (param $0 i32)
  (call_indirect (type $i32_=>_none)
   (local.get $0)
   (i32.load offset=8
    (i32.load
     (local.get $0)
    )
   )
  )
 )
 (func $calls_pointer (param $0 i32) (param $1 i32)
  (call_indirect (type $i32_=>_none)
   (local.get $0)
   (local.get $1)
  )
 )
 (func $passes_sleeper (param $0 i32)
  (call $calls_pointer
   (local.get $0)
   (i32.const 5)
  )
 )
 (func $calls_pointer_idle (param $0 i32) (param $1 i32)
  (call_indirect (type $i32_=>_none)
   (local.get $0)
   (local.get $1)
  )
 )
 (func $passes_idler (param $0 i32)
  (call $calls_pointer_idle
   (local.get $0)
   (i32.const 6)
  )
 )
 (func $narrow_sleeps (param $0 i32) (param $1 i32)
  (call $sleeps
   (local.get $0)
  )
 )
 (func $virtual_call_narrow (param $0 i32) (param $1 i32)
  (call_indirect (type $i32_i32_=>_none)
   (local.get $0)
   (local.get $1)
   (i32.load offset=8
    (i32.load
     (local.get $0)
    )
   )
  )
 )
 (func $get (result i32)
  (i32.const 0)
 )
 (func $calls_unknown (param $0 i32)
  (call_indirect (type $i32_=>_none)
   (local.get $0)
   (call $get)
  )
 )
 (func $dynCall_vi (param $0 i32) (param $1 i32)
  (call_indirect (type $i32_=>_none)
   (local.get $1)
   (local.get $0)
  )
 )
 (func $main (param $0 i32)
  (call $through_trampoline
   (local.get $0)
  )
 )
)
'''

# Three tables of virtual methods: at offset 4 one holds a method that waits, the other one that
# does not; at offset 8 only the idle one and, in a third, one that waits but takes other types
# than the call there passes. pointed_idle has its address taken outside them.
IR = '''@_ZTV1A = internal unnamed_addr constant { [4 x i8*] } { [4 x i8*] [i8* null, i8* bitcast ({ i8*, i8* }* @_ZTI1A to i8*), i8* bitcast (void (%class.A*)* @virtual_idle to i8*), i8* bitcast (void (%class.A*)* @virtual_sleeps to i8*)] }
@_ZTV1B = internal unnamed_addr constant { [5 x i8*] } { [5 x i8*] [i8* null, i8* bitcast ({ i8*, i8* }* @_ZTI1B to i8*), i8* bitcast (void (%class.B*)* @virtual_idle to i8*), i8* bitcast (void (%class.B*)* @virtual_idle to i8*), i8* bitcast (void (%class.B*)* @virtual_idle to i8*)] }
@handlers = internal global [1 x void (i8*)*] [void (i8*)* @pointed_idle]
@_ZTV1C = internal unnamed_addr constant { [3 x i8*] } { [3 x i8*] [i8* null, i8* bitcast ({ i8*, i8* }* @_ZTI1C to i8*), i8* bitcast (void (%class.C*)* @method_elsewhere to i8*)] }
@_ZTV1E = internal unnamed_addr constant { [5 x i8*] } { [5 x i8*] [i8* null, i8* bitcast ({ i8*, i8* }* @_ZTI1E to i8*), i8* bitcast (void (%class.E*)* @virtual_idle to i8*), i8* bitcast (void (%class.E*)* @virtual_idle to i8*), i8* bitcast (void (%class.E*, i8)* @narrow_sleeps to i8*)] }
define internal void @narrow_sleeps(%class.E* %0, i8 %1) {
  call void @sleeps(i8* null)
  ret void
}
define internal void @virtual_call_narrow(%class.B* %0, i32 %1) {
  %3 = bitcast %class.B* %0 to void (%class.B*, i32)***
  %4 = load void (%class.B*, i32)**, void (%class.B*, i32)*** %3, align 4
  %5 = getelementptr inbounds void (%class.B*, i32)*, void (%class.B*, i32)** %4, i32 2
  %6 = load void (%class.B*, i32)*, void (%class.B*, i32)** %5, align 4
  call void %6(%class.B* %0, i32 %1)
  ret void
}
define internal void @sleeps(i8* %0) {
  call void @wait(i8* %0)
  ret void
}
define internal void @idle(i8* %0) {
  ret void
}
define internal void @virtual_sleeps(%class.A* %0) {
  ret void
}
define internal void @virtual_idle(%class.A* %0) {
  ret void
}
define internal void @pointed_sleeps(i8* %0) {
  ret void
}
define internal void @pointed_idle(i8* %0) {
  ret void
}
define internal void @method_elsewhere(%class.C* %0) {
  ret void
}
declare void @wait(i8*)
'''

WANT = {
    'sleeps',                   # calls the wait
    'through_trampoline',       # a direct call that may throw, through invoke_vi
    'dynCall_vi',               # the trampoline's way back into the table
    'main',
    'virtual_sleeps',
    'virtual_call',             # offset 4: virtual_sleeps may be there
    'pointed_sleeps',
    'calls_pointer', 'passes_sleeper',  # the callee comes in as an argument
    'method_elsewhere',
    'calls_unknown',            # a callee from anywhere: any method or taken address
    'narrow_sleeps',            # (virtual_call_narrow's call at offset 8 passes an int, not a
                                # char: narrow_sleeps is no callee of it)
}


def main():
    facts = asyncify_link.ir_facts(IR)
    got = asyncify_link.reaching_wait(WAT, facts, ['wait', 'invoke_*'], {})
    faults = [f'missing: {n}' for n in sorted(WANT - got)]
    faults += [f'found though it cannot wait: {n}' for n in sorted(got - WANT)]
    for fault in faults:
        print(f'asyncify_list_test: {fault}', file=sys.stderr)
    print('asyncify list: ' + ('ok' if not faults else f'{len(faults)} faults'))
    return 1 if faults else 0


if __name__ == '__main__':
    sys.exit(main())
