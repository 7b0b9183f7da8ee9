meta:
  id: elf
  title: ELF header, program headers and section headers (32- and 64-bit, either byte order)
  endian:
    switch-on: data
    cases:
      1: le
      2: be
doc: |
  The header of an ELF object: e_ident's magic, class (1 for 32-bit, 2 for 64-bit) and
  data (1 little-endian, 2 big-endian), which choose the size of addresses and the byte
  order of everything after them; then the program headers at phoff and the section
  headers at shoff.
seq:
  - id: magic
    contents: [0x7f, "ELF"]
  - id: class
    type: u1
    enum: elf_class
  - id: data
    type: u1
    enum: elf_data
  - id: ident_version
    type: u1
  - id: os_abi
    type: u1
  - id: abi_version
    type: u1
  - id: pad
    size: 7
  - id: type
    type: u2
    enum: object_type
  - id: machine
    type: u2
    enum: machine
  - id: version
    type: u4
  - id: entry
    type:
      switch-on: class
      cases:
        1: u4
        2: u8
  - id: phoff
    type:
      switch-on: class
      cases:
        1: u4
        2: u8
  - id: shoff
    type:
      switch-on: class
      cases:
        1: u4
        2: u8
  - id: flags
    type: u4
  - id: ehsize
    type: u2
  - id: phentsize
    type: u2
  - id: phnum
    type: u2
  - id: shentsize
    type: u2
  - id: shnum
    type: u2
  - id: shstrndx
    type: u2
instances:
  program_headers:
    pos: phoff
    size: phentsize
    type: program_header
    repeat: expr
    repeat-expr: phnum
  section_headers:
    pos: shoff
    size: shentsize
    type: section_header
    repeat: expr
    repeat-expr: shnum
types:
  program_header:
    seq:
      - id: type
        type: u4
        enum: segment_type
      - id: flags_64
        type: u4
        if: _root.class == 2
      - id: offset
        type:
          switch-on: _root.class
          cases:
            1: u4
            2: u8
      - id: vaddr
        type:
          switch-on: _root.class
          cases:
            1: u4
            2: u8
      - id: paddr
        type:
          switch-on: _root.class
          cases:
            1: u4
            2: u8
      - id: filesz
        type:
          switch-on: _root.class
          cases:
            1: u4
            2: u8
      - id: memsz
        type:
          switch-on: _root.class
          cases:
            1: u4
            2: u8
      - id: flags_32
        type: u4
        if: _root.class == 1
      - id: align
        type:
          switch-on: _root.class
          cases:
            1: u4
            2: u8
    instances:
      flags:
        value: "_root.class == 2 ? flags_64 : flags_32"
        doc: 1 execute, 2 write, 4 read
  section_header:
    seq:
      - id: name
        type: u4
      - id: type
        type: u4
      - id: flags
        type:
          switch-on: _root.class
          cases:
            1: u4
            2: u8
      - id: addr
        type:
          switch-on: _root.class
          cases:
            1: u4
            2: u8
      - id: offset
        type:
          switch-on: _root.class
          cases:
            1: u4
            2: u8
      - id: size
        type:
          switch-on: _root.class
          cases:
            1: u4
            2: u8
      - id: link
        type: u4
      - id: info
        type: u4
      - id: addralign
        type:
          switch-on: _root.class
          cases:
            1: u4
            2: u8
      - id: entsize
        type:
          switch-on: _root.class
          cases:
            1: u4
            2: u8
enums:
  elf_class:
    1: elf32
    2: elf64
  elf_data:
    1: little_endian
    2: big_endian
  object_type:
    0: none
    1: rel
    2: exec
    3: dyn
    4: core
  machine:
    0x02: sparc
    0x03: x86
    0x08: mips
    0x14: powerpc
    0x15: powerpc64
    0x16: s390
    0x28: arm
    0x2a: superh
    0x32: ia_64
    0x3e: x86_64
    0xb7: aarch64
    0xf3: riscv
    0x102: loongarch
  segment_type:
    0: null_segment
    1: load
    2: dynamic
    3: interp
    4: note
    5: shlib
    6: phdr
    7: tls
    0x6474e550: gnu_eh_frame
    0x6474e551: gnu_stack
    0x6474e552: gnu_relro
    0x6474e553: gnu_property
