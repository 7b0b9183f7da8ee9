meta:
  id: gpt
  title: GUID partition table (the header at LBA 1 and its entries)
  endian: le
doc: |
  Applied where the header is, 200h on a disk of 512-byte sectors. The entries are
  found at entries_lba, counted from the header's own LBA (my_lba), so the backup
  header at the end of the disk reads its own entries too.
seq:
  - id: signature
    contents: "EFI PART"
  - id: revision
    type: u4
  - id: header_size
    type: u4
  - id: header_crc32
    type: u4
  - id: reserved
    size: 4
  - id: my_lba
    type: u8
  - id: alternate_lba
    type: u8
  - id: first_usable_lba
    type: u8
  - id: last_usable_lba
    type: u8
  - id: disk_guid
    size: 16
  - id: entries_lba
    type: u8
  - id: num_entries
    type: u4
  - id: entry_size
    type: u4
  - id: entries_crc32
    type: u4
instances:
  entries:
    pos: (entries_lba - my_lba) * 512
    size: entry_size
    type: partition_entry
    repeat: expr
    repeat-expr: num_entries
types:
  partition_entry:
    seq:
      - id: type_guid
        size: 16
      - id: unique_guid
        size: 16
      - id: first_lba
        type: u8
      - id: last_lba
        type: u8
      - id: attributes
        type: u8
      - id: name
        type: str
        size: 72
        encoding: UTF-16LE
