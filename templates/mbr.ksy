meta:
  id: mbr
  title: PC master boot record (the partition table of sector 0)
  endian: le
doc: |
  The first sector of a disk partitioned the PC way: the boot loader's code, four
  partition entries of 16 bytes from 1BEh, and the boot signature 55h AAh at 1FEh.
seq:
  - id: bootstrap
    size: 446
  - id: partitions
    type: partition
    repeat: expr
    repeat-expr: 4
  - id: boot_signature
    contents: [0x55, 0xaa]
types:
  partition:
    seq:
      - id: status
        type: u1
        doc: 80h for the partition that boots, 00h for the others
      - id: chs_start
        type: chs
      - id: type
        type: u1
        enum: partition_type
      - id: chs_end
        type: chs
      - id: lba_start
        type: u4
      - id: num_sectors
        type: u4
  chs:
    seq:
      - id: head
        type: u1
      - id: sector_cylinder_high
        type: u1
        doc: the sector in bits 0-5, bits 8-9 of the cylinder in bits 6-7
      - id: cylinder_low
        type: u1
    instances:
      sector:
        value: sector_cylinder_high & 0x3f
      cylinder:
        value: (sector_cylinder_high & 0xc0) << 2 | cylinder_low
enums:
  partition_type:
    0x00: empty
    0x01: fat12
    0x04: fat16_small
    0x05: extended
    0x06: fat16
    0x07: ntfs_exfat
    0x0b: fat32_chs
    0x0c: fat32_lba
    0x0e: fat16_lba
    0x0f: extended_lba
    0x11: hidden_fat12
    0x82: linux_swap
    0x83: linux
    0x85: linux_extended
    0x8e: linux_lvm
    0xa5: freebsd
    0xa6: openbsd
    0xa9: netbsd
    0xee: gpt_protective
    0xef: efi_system
    0xfd: linux_raid
