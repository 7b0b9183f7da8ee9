meta:
  id: fat
  title: FAT boot sector (FAT12, FAT16 and FAT32)
  endian: le
doc: |
  The BIOS parameter block of a FAT file system's first sector. FAT32 is told by a
  16-bit sectors-per-FAT of 0; its extra fields come before the extended boot record,
  which both forms share.
seq:
  - id: jump
    size: 3
  - id: oem_name
    type: str
    size: 8
    encoding: ASCII
  - id: bytes_per_sector
    type: u2
  - id: sectors_per_cluster
    type: u1
  - id: reserved_sectors
    type: u2
  - id: num_fats
    type: u1
  - id: root_entries
    type: u2
  - id: total_sectors_16
    type: u2
  - id: media
    type: u1
  - id: sectors_per_fat_16
    type: u2
  - id: sectors_per_track
    type: u2
  - id: num_heads
    type: u2
  - id: hidden_sectors
    type: u4
  - id: total_sectors_32
    type: u4
  - id: sectors_per_fat_32
    type: u4
    if: sectors_per_fat_16 == 0
  - id: ext_flags
    type: u2
    if: sectors_per_fat_16 == 0
  - id: fs_version
    type: u2
    if: sectors_per_fat_16 == 0
  - id: root_cluster
    type: u4
    if: sectors_per_fat_16 == 0
  - id: fsinfo_sector
    type: u2
    if: sectors_per_fat_16 == 0
  - id: backup_boot_sector
    type: u2
    if: sectors_per_fat_16 == 0
  - id: reserved
    size: 12
    if: sectors_per_fat_16 == 0
  - id: drive_number
    type: u1
  - id: reserved1
    type: u1
  - id: ext_boot_signature
    type: u1
  - id: volume_id
    type: u4
  - id: volume_label
    type: str
    size: 11
    encoding: ASCII
  - id: fs_type
    type: str
    size: 8
    encoding: ASCII
  - id: boot_code
    size: "sectors_per_fat_16 == 0 ? 420 : 448"
  - id: boot_signature
    contents: [0x55, 0xaa]
instances:
  total_sectors:
    value: "total_sectors_16 != 0 ? total_sectors_16 : total_sectors_32"
  sectors_per_fat:
    value: "sectors_per_fat_16 != 0 ? sectors_per_fat_16 : sectors_per_fat_32"
