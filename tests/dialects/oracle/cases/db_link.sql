select * from scott.emp@remote.world e, dept@lnk
