;; select 1 ;;
