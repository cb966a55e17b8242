select a from v with read only
