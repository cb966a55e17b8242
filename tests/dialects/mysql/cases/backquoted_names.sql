select `a``b`, `Order` from `my table`
