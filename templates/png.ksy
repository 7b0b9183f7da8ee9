meta:
  id: png
  title: PNG image (the signature and every chunk up to IEND)
  endian: be
doc: |
  A PNG file: its eight-byte signature, then chunks of a length, a type of four
  letters, the data and a CRC-32, the first of them IHDR, the last IEND.
seq:
  - id: signature
    contents: [0x89, "PNG", 0x0d, 0x0a, 0x1a, 0x0a]
  - id: chunks
    type: chunk
    repeat: until
    repeat-until: _.type == "IEND" or _io.eof
types:
  chunk:
    seq:
      - id: length
        type: u4
      - id: type
        type: str
        size: 4
        encoding: ASCII
      - id: ihdr
        type: ihdr
        if: type == "IHDR"
      - id: data
        size: "type == \"IHDR\" ? length - 13 : length"
      - id: crc
        type: u4
  ihdr:
    seq:
      - id: width
        type: u4
      - id: height
        type: u4
      - id: bit_depth
        type: u1
      - id: color_type
        type: u1
        enum: color_type
      - id: compression_method
        type: u1
      - id: filter_method
        type: u1
      - id: interlace_method
        type: u1
    enums:
      color_type:
        0: greyscale
        2: truecolor
        3: indexed
        4: greyscale_alpha
        6: truecolor_alpha
