SELECT myseq.NEXTVAL, owner.myseq.CURVAL FROM t
