select interval '1' day, interval -'1:30' hour to minute, interval '5' second(2), interval '5' second(2 . 3), interval +'1-2' year(2) to month from t
