select q'[it's]', Q'{a}b}', nq'<x'y>', q'!a!' from dual
