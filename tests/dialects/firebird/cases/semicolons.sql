;;SELECT a FROM t;;
