select * from a, b where a.x *= b.x and a.y =* b.y and a.z != b.z and a.w !> 1
