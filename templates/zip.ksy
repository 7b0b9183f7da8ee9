meta:
  id: zip
  title: ZIP local file header (one member's header, name, extra field and data)
  endian: le
doc: |
  Applied at a local file header; the next member's header follows its data (unless
  bit 3 of flags puts the sizes in a descriptor after the data instead).
seq:
  - id: signature
    contents: ["PK", 3, 4]
  - id: version
    type: u2
  - id: flags
    type: u2
  - id: method
    type: u2
    enum: compression
  - id: mod_time
    type: u2
  - id: mod_date
    type: u2
  - id: crc32
    type: u4
  - id: compressed_size
    type: u4
  - id: uncompressed_size
    type: u4
  - id: name_len
    type: u2
  - id: extra_len
    type: u2
  - id: file_name
    type: str
    size: name_len
    encoding: UTF-8
  - id: extra
    size: extra_len
  - id: data
    size: compressed_size
enums:
  compression:
    0: stored
    8: deflated
    9: deflate64
    12: bzip2
    14: lzma
    93: zstd
    95: xz
