meta:
  id: mz
  title: DOS executable (MZ) header and its relocations
  endian: le
doc: |
  The header of a DOS .EXE: sizes in pages of 512 bytes and paragraphs of 16, the
  initial registers, and the table of relocations (offset, segment) at reloc_offset.
seq:
  - id: magic
    type: str
    size: 2
    encoding: ASCII
  - id: bytes_in_last_page
    type: u2
  - id: pages
    type: u2
  - id: num_relocations
    type: u2
  - id: header_paragraphs
    type: u2
  - id: min_alloc
    type: u2
  - id: max_alloc
    type: u2
  - id: ss
    type: u2
  - id: sp
    type: u2
  - id: checksum
    type: u2
  - id: ip
    type: u2
  - id: cs
    type: u2
  - id: reloc_offset
    type: u2
  - id: overlay
    type: u2
instances:
  relocations:
    pos: reloc_offset
    type: relocation
    repeat: expr
    repeat-expr: num_relocations
types:
  relocation:
    seq:
      - id: offset
        type: u2
      - id: segment
        type: u2
